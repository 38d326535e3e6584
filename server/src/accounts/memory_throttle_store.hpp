// The throttle's counters and marks in this process's memory, on the steady clock, each kind
// within a bound of its own: expired entries are pruned; when full, a mark makes room for a
// mark, and a counter under its limit for a counter, never one that stands for a block.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "accounts/throttle_store.hpp"

namespace obrix::accounts {

// How many of each kind a MemoryThrottleStore keeps. About 150 bytes an entry: the default holds
// every counter of a window at the rate two hashing threads can produce failures, and the marks
// of some ten thousand people's few addresses each, in under 30 MB together.
struct MemoryThrottleBounds {
    std::size_t counters = 150'000;
    std::size_t marks = 50'000;
};

class MemoryThrottleStore final : public ThrottleStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Bounds = MemoryThrottleBounds;

    explicit MemoryThrottleStore(Bounds bounds = {}, Clock clock = std::chrono::steady_clock::now);

    ThrottleCount add(const ThrottleKey& key, std::int64_t delta, std::chrono::milliseconds ttl,
                      std::int64_t limit) override;
    void put(const ThrottleKey& key, std::int64_t value, std::chrono::milliseconds ttl) override;
    Turn take_turn(const ThrottleKey& key, const TurnSchedule& schedule) override;
    ThrottleCount peek(const ThrottleKey& key) override;
    void remove(const ThrottleKey& key) override;
    void prune() override;

    // Entries held, counters and marks together, and marks alone.
    std::size_t size() const;
    std::size_t marks() const;
    const Bounds& bounds() const { return bounds_; }
    // Entries dropped before their time to stay within the bounds, since the start.
    std::uint64_t evicted() const;
    // New counters refused because every counter held stood for a block, since the start.
    std::uint64_t refused() const;

private:
    using Time = std::chrono::steady_clock::time_point;
    // Where an entry waits to be dropped, soonest to expire first: counters under their limit
    // (the first to go when counters are full), counters at it (never dropped early), marks.
    enum Shelf : std::size_t { kCounters, kHeld, kMarks };
    struct Entry {
        std::int64_t value;
        Time expires;
        std::int64_t limit;
        bool mark;
    };
    struct KeyHash {
        std::size_t operator()(const ThrottleKey& key) const;
    };

    // Callers hold the mutex.
    static Shelf shelf_of(const Entry& entry);
    Entry* live(const ThrottleKey& key, Time now);
    void erase(const ThrottleKey& key);
    void file(const ThrottleKey& key, const Entry& entry);
    void unfile(const ThrottleKey& key, const Entry& entry);
    // Makes room for one more entry of its kind; false when a counter cannot have any.
    bool make_room(bool mark, Time now);
    void drop_expired(Time now);
    ThrottleCount count_of(const Entry& entry, Time now) const;

    const Bounds bounds_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<ThrottleKey, Entry, KeyHash> entries_;
    std::array<std::set<std::pair<Time, ThrottleKey>>, 3> shelves_;
    std::uint64_t evicted_ = 0;
    std::uint64_t refused_ = 0;
};

}  // namespace obrix::accounts
