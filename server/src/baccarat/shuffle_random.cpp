/*
 * Expands a 32-byte key into a ChaCha20 key stream, 512 bytes at a time, read as little-endian
 * 64-bit numbers for unbiased bounded draws. The key is either hashed from a seed or taken from
 * libsodium's random source, and every construction initialises libsodium first.
 */
#include "baccarat/shuffle_random.hpp"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace obrix::baccarat {
namespace {

void require_sodium() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

constexpr std::size_t kBlockBytes = 64;

}  // namespace

ShuffleRandom ShuffleRandom::from_seed(std::uint64_t seed) {
    require_sodium();
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) {
        // Little-endian: byte i holds bits 8i to 8i+7 of the seed.
        bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
    }
    // Hashing spreads a small number over the whole key, so seeds 1 and 2 share nothing.
    static constexpr unsigned char kContext[] = "obrix shuffle seed";
    Key key{};
    // The context string, without its terminating NUL, is the key of the hash, and the output
    // fills the whole 32-byte key.
    crypto_generichash(key.data(), key.size(), bytes, sizeof bytes, kContext, sizeof kContext - 1);
    return ShuffleRandom(key);
}

ShuffleRandom ShuffleRandom::unpredictable() {
    require_sodium();
    Key key{};
    randombytes_buf(key.data(), key.size());
    return ShuffleRandom(key);
}

// Starting used_ at the buffer size makes the first next() refill.
ShuffleRandom::ShuffleRandom(const Key& key) : key_(key), used_(buffer_.size()) {
    require_sodium();
}

ShuffleRandom::~ShuffleRandom() {
    sodium_memzero(key_.data(), key_.size());
    sodium_memzero(buffer_.data(), buffer_.size());
}

void ShuffleRandom::refill() {
    static constexpr unsigned char kNonce[crypto_stream_chacha20_NONCEBYTES] = {};
    // XORing a zeroed buffer with the stream leaves the key stream itself in it.
    std::memset(buffer_.data(), 0, buffer_.size());
    crypto_stream_chacha20_xor_ic(buffer_.data(), buffer_.data(), buffer_.size(), kNonce,
                                  block_counter_, key_.data());
    // 512 bytes are eight 64-byte blocks, so the next refill continues right after this one.
    block_counter_ += buffer_.size() / kBlockBytes;
    used_ = 0;
}

std::uint64_t ShuffleRandom::next() {
    if (used_ + 8 > buffer_.size()) {
        refill();
    }
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= static_cast<std::uint64_t>(buffer_[used_ + i]) << (8 * i);
    }
    used_ += 8;
    return value;
}

std::uint64_t ShuffleRandom::below(std::uint64_t bound) {
    if (bound == 0) {
        throw std::invalid_argument("ShuffleRandom::below needs a positive bound");
    }
    // Reject the top sliver of the 64-bit range that does not divide evenly by bound.
    const std::uint64_t limit = -bound % bound;
    for (;;) {
        const std::uint64_t value = next();
        if (value >= limit) {
            return value % bound;
        }
    }
}

}  // namespace obrix::baccarat
