// The throttle's counters in this process's memory, on the steady clock, within a fixed number
// of entries: expired counters are pruned, and when full the one closest to expiry makes room.
#pragma once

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

class MemoryThrottleStore final : public ThrottleStore {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // About 140 bytes an entry: the default holds every counter of a window at the rate two
    // hashing threads can produce failures, in under 30 MB.
    static constexpr std::size_t kDefaultCapacity = 200'000;

    explicit MemoryThrottleStore(std::size_t capacity = kDefaultCapacity,
                                 Clock clock = std::chrono::steady_clock::now);

    ThrottleCount add(const ThrottleKey& key, std::int64_t delta,
                      std::chrono::milliseconds ttl) override;
    void put(const ThrottleKey& key, std::int64_t value, std::chrono::milliseconds ttl) override;
    ThrottleCount peek(const ThrottleKey& key) override;
    void remove(const ThrottleKey& key) override;
    void prune() override;

    std::size_t size() const;
    std::size_t capacity() const { return capacity_; }
    // Counters dropped before their time to stay within the capacity, since the start.
    std::uint64_t evicted() const;

private:
    using Time = std::chrono::steady_clock::time_point;
    struct Entry {
        std::int64_t value;
        Time expires;
    };
    struct KeyHash {
        std::size_t operator()(const ThrottleKey& key) const;
    };

    // Callers hold the mutex.
    const Entry* live(const ThrottleKey& key, Time now);
    void erase(const ThrottleKey& key);
    void insert(const ThrottleKey& key, std::int64_t value, Time expires, Time now);
    void drop_expired(Time now);
    ThrottleCount count_of(const Entry& entry, Time now) const;

    const std::size_t capacity_;
    const Clock clock_;
    mutable std::mutex mutex_;
    std::unordered_map<ThrottleKey, Entry, KeyHash> entries_;
    std::set<std::pair<Time, ThrottleKey>> by_expiry_;  // soonest first
    std::uint64_t evicted_ = 0;
};

}  // namespace obrix::accounts
