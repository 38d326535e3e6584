// The sign-in rules: throttle first, then the account's turn, then the password (checked even
// for unknown names), and only after a correct password whether it is disabled or expired.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "accounts/account_store.hpp"
#include "accounts/login_throttle.hpp"
#include "accounts/password_hasher.hpp"
#include "accounts/token_signer.hpp"

namespace obrix::accounts {

enum class LoginStatus {
    Success,
    BadCredentials,  // unknown identifier or wrong password: the same answer for both
    Inactive,        // right password, but the account is disabled or expired
    Throttled,       // too many failures (see refused_by), or the account's allowance used up
};

struct LoginResult {
    LoginStatus status = LoginStatus::BadCredentials;
    std::string token;                               // on success
    std::chrono::seconds retry_after{0};             // when throttled
    ThrottleBlock refused_by = ThrottleBlock::None;  // when throttled
    // How long the sign-in waited for the account's turn before its password was checked.
    std::chrono::milliseconds delay{0};
    LoginThrottle::Started block_started;    // blocks this failure started, to log once
    std::optional<std::int64_t> account_id;  // for the log, when known
};

class LoginService {
public:
    using Clock = std::function<SystemTime()>;

    LoginService(AccountStore& store, PasswordVerifier& verifier, const TokenSigner& signer,
                 LoginThrottle& throttle, Clock clock);

    // The part before any look-up or hashing: a refusal (the ordinary 401 for what no account
    // can have, 429 from the throttle), or the attempt let through, to be checked once its
    // `delay`, the wait for the account's turn, has passed.
    std::variant<LoginResult, LoginThrottle::Attempt> admit(std::string_view identifier,
                                                            std::string_view client_address);
    // The look-up and the password check of an attempt let through by admit.
    LoginResult check(const LoginThrottle::Attempt& admitted, std::string_view identifier,
                      std::string_view password);
    // Both, without waiting in between; the result's `delay` says how long the wait would have
    // been.
    LoginResult login(std::string_view identifier, std::string_view password,
                      std::string_view client_address);

    const ThrottlePolicy& throttle_policy() const { return throttle_.policy(); }

private:
    AccountStore& store_;
    PasswordVerifier& verifier_;
    const TokenSigner& signer_;
    LoginThrottle& throttle_;
    Clock clock_;
};

}  // namespace obrix::accounts
