/*
 * Hashes and checks passwords with libsodium's Argon2id. hash_password encodes a password at a
 * given cost. PasswordVerifier makes a hash of a random password when it is built, and for each
 * call runs exactly one real check, against that hash when no stored hash is given, counting every
 * call. Each entry point initialises libsodium first.
 */
#include "accounts/password_hasher.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace obrix::accounts {
namespace {

void require_sodium() {
    // sodium_init returns 0 on first success and 1 when already done, so only a negative result is
    // a failure, and calling it before every use costs nothing.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

// The algorithm, salt and cost are read from the encoded string itself, so hashes made at any cost
// verify here.
bool check(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace

HashCost HashCost::interactive() {
    return HashCost{crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost HashCost::minimal() {
    return HashCost{crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

std::string hash_password(std::string_view password, HashCost cost) {
    require_sodium();
    // Zero-filled and crypto_pwhash_STRBYTES long; the library writes a NUL-terminated string,
    // which the return reads up to that NUL.
    std::array<char, crypto_pwhash_STRBYTES> out{};
    if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), cost.operations,
                              cost.memory_bytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return std::string(out.data());
}

PasswordVerifier::PasswordVerifier(HashCost cost) {
    require_sodium();
    std::array<unsigned char, 32> random{};
    randombytes_buf(random.data(), random.size());
    std::array<char, 2 * random.size() + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    dummy_hash_ = hash_password(std::string_view(hex.data(), 2 * random.size()), cost);
    sodium_memzero(random.data(), random.size());
    sodium_memzero(hex.data(), hex.size());
}

bool PasswordVerifier::verify(const std::optional<std::string>& stored_hash,
                              std::string_view password) {
    ++checks_;
    if (!stored_hash) {
        // The result is thrown away: only the time spent matters here.
        check(dummy_hash_, password);
        return false;
    }
    return check(*stored_hash, password);
}

}  // namespace obrix::accounts
