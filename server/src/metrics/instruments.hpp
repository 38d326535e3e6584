// The counters, gauges and latency histograms the server keeps for its metrics page. Each
// update is one relaxed atomic operation: counting costs the request path no lock and no wait.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace obrix::metrics {

class Counter {
public:
    void add(std::uint64_t amount = 1) noexcept {
        value_.fetch_add(amount, std::memory_order_relaxed);
    }
    std::uint64_t value() const noexcept { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> value_{0};
};

// How long requests took, in buckets from half a millisecond to ten seconds.
class LatencyHistogram {
public:
    // Upper bounds of the buckets, in seconds; one more bucket holds everything slower.
    static constexpr std::array<double, 14> kBounds = {
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

    void observe(std::chrono::nanoseconds took) noexcept;

    // A reading of the histogram; summing readings gives the histogram of all of them.
    struct Reading {
        std::array<std::uint64_t, kBounds.size() + 1> buckets{};  // not cumulative
        std::uint64_t sum_nanoseconds = 0;
        Reading& operator+=(const Reading& other);
    };
    Reading read() const noexcept;

private:
    std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets_{};
    std::atomic<std::uint64_t> sum_nanoseconds_{0};
};

}  // namespace obrix::metrics
