// The random source behind every shuffle: a ChaCha20 key stream, reproducible from a seed.
// A table dealt from a plain Mersenne Twister can be predicted from the cards it shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace obrix::baccarat {

class ShuffleRandom {
public:
    using Key = std::array<unsigned char, 32>;

    // The same number always gives the same sequence (tests, backtests, reproducible demos).
    static ShuffleRandom from_seed(std::uint64_t seed);
    // A key from the operating system's generator, for a table nobody can replay.
    static ShuffleRandom unpredictable();

    explicit ShuffleRandom(const Key& key);
    ShuffleRandom(const ShuffleRandom&) = delete;
    ShuffleRandom& operator=(const ShuffleRandom&) = delete;
    ShuffleRandom(ShuffleRandom&&) noexcept = default;
    ShuffleRandom& operator=(ShuffleRandom&&) noexcept = default;
    ~ShuffleRandom();

    std::uint64_t next();
    // Uniform in [0, bound) without modulo bias; bound must be positive.
    std::uint64_t below(std::uint64_t bound);

private:
    void refill();

    Key key_{};
    std::uint64_t block_counter_ = 0;
    std::array<unsigned char, 512> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace obrix::baccarat
