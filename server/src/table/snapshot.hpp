// What the data endpoints serve: the two JSON bodies of the table as it stands after a hand,
// built once and swapped in whole, so a request only reads a pointer and writes bytes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace obrix::table {

struct Snapshot {
    std::string shoe_id;  // empty while the table is between shoes
    int hands = 0;
    std::string marks_body;        // GET /api/svgdata
    std::string predictions_body;  // GET /api/predict
};

// The board of a table between shoes: no marks, nothing to predict.
std::shared_ptr<const Snapshot> empty_snapshot();

// Shares one body of a snapshot while keeping the whole snapshot alive.
inline std::shared_ptr<const std::string> share_body(std::shared_ptr<const Snapshot> snapshot,
                                                     const std::string Snapshot::*body) {
    const std::string* text = &((*snapshot).*body);
    return std::shared_ptr<const std::string>(std::move(snapshot), text);
}

// What dealing a snapshot took, when this instance dealt it: hands and whether a shoe opened.
struct Dealt {
    int hands = 0;
    bool new_shoe = false;
};

// The current snapshot, published by the table and read by any number of request handlers,
// with when it came and a tally of what was dealt here, for readiness and the metrics.
class SnapshotBoard {
public:
    using Clock = std::chrono::steady_clock;

    SnapshotBoard() : current_(empty_snapshot()) {}

    std::shared_ptr<const Snapshot> current() const {
        return current_.load(std::memory_order_acquire);
    }
    // `dealt`: what this instance dealt to make it; nothing for a snapshot dealt elsewhere.
    void publish(std::shared_ptr<const Snapshot> snapshot, Dealt dealt = {}) {
        current_.store(std::move(snapshot), std::memory_order_release);
        published_at_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        hands_dealt_.fetch_add(static_cast<std::uint64_t>(dealt.hands), std::memory_order_relaxed);
        shoes_started_.fetch_add(dealt.new_shoe ? 1 : 0, std::memory_order_relaxed);
    }

    // When the current snapshot was published; none before the first.
    std::optional<Clock::time_point> published_at() const {
        const auto ticks = published_at_.load(std::memory_order_relaxed);
        return ticks == 0 ? std::nullopt : std::optional(Clock::time_point(Clock::duration(ticks)));
    }
    std::uint64_t hands_dealt() const { return hands_dealt_.load(std::memory_order_relaxed); }
    std::uint64_t shoes_started() const { return shoes_started_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::shared_ptr<const Snapshot>> current_;
    std::atomic<Clock::rep> published_at_{0};
    std::atomic<std::uint64_t> hands_dealt_{0};
    std::atomic<std::uint64_t> shoes_started_{0};
};

}  // namespace obrix::table
