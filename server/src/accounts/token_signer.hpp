// Session tokens: JSON Web Tokens signed with HMAC-SHA256 (HS256), carrying the account name,
// the time of issue and an expiry. The secret comes from a setting or a private file.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace obrix::accounts {

using SystemTime = std::chrono::system_clock::time_point;

struct TokenClaims {
    std::string subject;
    std::int64_t issued_at = 0;
    std::int64_t expires_at = 0;
};

class TokenSigner {
public:
    // Secrets shorter than 32 bytes are refused: HS256 is only as strong as its key.
    TokenSigner(std::vector<unsigned char> secret, std::chrono::seconds lifetime);
    ~TokenSigner();
    TokenSigner(const TokenSigner&) = delete;
    TokenSigner& operator=(const TokenSigner&) = delete;

    std::string issue(std::string_view subject, SystemTime now) const;
    // The claims of a token this signer made, unaltered and not yet expired at `now`.
    std::optional<TokenClaims> verify(std::string_view token, SystemTime now) const;

private:
    std::vector<unsigned char> secret_;
    std::chrono::seconds lifetime_;
};

inline constexpr std::size_t kMinimumSecretBytes = 32;

}  // namespace obrix::accounts
