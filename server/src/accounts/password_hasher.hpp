// Argon2id password hashes (libsodium's crypto_pwhash_str at the interactive limits), and a
// check that costs the same whether or not the account exists.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace obrix::accounts {

// How much work and memory one hash takes. Stored hashes carry their own cost, so a verifier
// only needs it for the stand-in hash that answers for unknown names.
struct HashCost {
    unsigned long long operations;
    std::size_t memory_bytes;

    // libsodium's interactive limits: what every real account gets.
    static HashCost interactive();
    // The least Argon2id allows; for tests of the rules around the hash, never for accounts.
    static HashCost minimal();
};

// The encoded hash, salt and parameters included, ready to store.
std::string hash_password(std::string_view password, HashCost cost = HashCost::interactive());

class PasswordVerifier {
public:
    // Prepares a hash of a random password, at the cost real hashes have, to check against
    // when there is no account.
    explicit PasswordVerifier(HashCost cost = HashCost::interactive());

    // False for a missing `stored_hash`, after the same work as for a real one, so that the
    // answer time does not tell whether a user name exists.
    bool verify(const std::optional<std::string>& stored_hash, std::string_view password);

    // How many Argon2id checks ran; lets tests see that no path skips the work.
    std::uint64_t checks() const { return checks_.load(); }

private:
    std::string dummy_hash_;
    std::atomic<std::uint64_t> checks_{0};
};

}  // namespace obrix::accounts
