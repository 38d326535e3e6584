/*
 * Keeps only a 32-byte hash of the data access key, never the key itself. A presented key is
 * matched by hashing it the same way and comparing the two digests in constant time.
 */
#include "http/access_key.hpp"

#include <sodium.h>

#include <stdexcept>

namespace obrix::http {
namespace {

// Unkeyed BLAKE2b (crypto_generichash) with a 32-byte output.
std::array<unsigned char, 32> digest_of(std::string_view text) {
    std::array<unsigned char, 32> digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                       0);
    return digest;
}

}  // namespace

AccessKey::AccessKey(std::string_view key) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    if (key.empty()) {
        throw std::invalid_argument("the data access key is empty");
    }
    digest_ = digest_of(key);
}

// Zeroed on destruction so the digest does not linger in freed memory.
AccessKey::~AccessKey() {
    sodium_memzero(digest_.data(), digest_.size());
}

bool AccessKey::matches(std::optional<std::string_view> presented) const {
    // A missing header is hashed like any other text, so it costs the same as a wrong key.
    const auto digest = digest_of(presented.value_or(std::string_view()));
    const bool equal = sodium_memcmp(digest.data(), digest_.data(), digest.size()) == 0;
    return presented.has_value() && equal;
}

}  // namespace obrix::http
