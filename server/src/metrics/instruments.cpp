#include "metrics/instruments.hpp"

namespace obrix::metrics {
namespace {

// The bounds in whole nanoseconds, so that an observation compares integers only.
constexpr std::array<std::int64_t, LatencyHistogram::kBounds.size()> bounds_in_nanoseconds() {
    std::array<std::int64_t, LatencyHistogram::kBounds.size()> bounds{};
    for (std::size_t i = 0; i < bounds.size(); ++i) {
        bounds[i] = static_cast<std::int64_t>(LatencyHistogram::kBounds[i] * 1e9 + 0.5);
    }
    return bounds;
}

constexpr auto kBoundsNs = bounds_in_nanoseconds();

}  // namespace

void LatencyHistogram::observe(std::chrono::nanoseconds took) noexcept {
    const std::int64_t ns = took.count() < 0 ? 0 : took.count();
    std::size_t bucket = 0;
    while (bucket < kBoundsNs.size() && ns > kBoundsNs[bucket]) {
        ++bucket;
    }
    buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
    sum_nanoseconds_.fetch_add(static_cast<std::uint64_t>(ns), std::memory_order_relaxed);
}

LatencyHistogram::Reading LatencyHistogram::read() const noexcept {
    Reading reading;
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
        reading.buckets[i] = buckets_[i].load(std::memory_order_relaxed);
    }
    reading.sum_nanoseconds = sum_nanoseconds_.load(std::memory_order_relaxed);
    return reading;
}

LatencyHistogram::Reading& LatencyHistogram::Reading::operator+=(const Reading& other) {
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        buckets[i] += other.buckets[i];
    }
    sum_nanoseconds += other.sum_nanoseconds;
    return *this;
}

}  // namespace obrix::metrics
