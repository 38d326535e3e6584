#include "accounts/memory_throttle_store.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace obrix::accounts {

std::size_t MemoryThrottleStore::KeyHash::operator()(const ThrottleKey& key) const {
    // The keys are already the output of a keyed hash: any eight of their bytes will do.
    std::size_t value = 0;
    std::memcpy(&value, key.data(), sizeof value);
    return value;
}

MemoryThrottleStore::MemoryThrottleStore(std::size_t capacity, Clock clock)
    : capacity_(capacity), clock_(std::move(clock)) {
    if (capacity_ == 0) {
        throw std::invalid_argument("a throttle store needs room for at least one counter");
    }
}

const MemoryThrottleStore::Entry* MemoryThrottleStore::live(const ThrottleKey& key, Time now) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    if (found->second.expires <= now) {
        erase(key);
        return nullptr;
    }
    return &found->second;
}

void MemoryThrottleStore::erase(const ThrottleKey& key) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return;
    }
    by_expiry_.erase({found->second.expires, key});
    entries_.erase(found);
}

void MemoryThrottleStore::drop_expired(Time now) {
    while (!by_expiry_.empty() && by_expiry_.begin()->first <= now) {
        entries_.erase(by_expiry_.begin()->second);
        by_expiry_.erase(by_expiry_.begin());
    }
}

void MemoryThrottleStore::insert(const ThrottleKey& key, std::int64_t value, Time expires,
                                 Time now) {
    if (entries_.size() >= capacity_) {
        drop_expired(now);
    }
    if (entries_.size() >= capacity_) {
        // Full of live counters: the one closest to its end is worth the least.
        entries_.erase(by_expiry_.begin()->second);
        by_expiry_.erase(by_expiry_.begin());
        ++evicted_;
    }
    entries_.emplace(key, Entry{value, expires});
    by_expiry_.emplace(expires, key);
}

ThrottleCount MemoryThrottleStore::count_of(const Entry& entry, Time now) const {
    return ThrottleCount{entry.value,
                         std::chrono::ceil<std::chrono::milliseconds>(entry.expires - now)};
}

ThrottleCount MemoryThrottleStore::add(const ThrottleKey& key, std::int64_t delta,
                                       std::chrono::milliseconds ttl) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    if (live(key, now) == nullptr) {
        if (delta <= 0) {
            return {};
        }
        insert(key, 0, now + ttl, now);
    }
    Entry& entry = entries_.at(key);
    entry.value = std::max<std::int64_t>(0, entry.value + delta);
    return count_of(entry, now);
}

void MemoryThrottleStore::put(const ThrottleKey& key, std::int64_t value,
                              std::chrono::milliseconds ttl) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    erase(key);
    insert(key, value, now + ttl, now);
}

ThrottleCount MemoryThrottleStore::peek(const ThrottleKey& key) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    const Entry* entry = live(key, now);
    return entry ? count_of(*entry, now) : ThrottleCount{};
}

void MemoryThrottleStore::remove(const ThrottleKey& key) {
    std::lock_guard lock(mutex_);
    erase(key);
}

void MemoryThrottleStore::prune() {
    std::lock_guard lock(mutex_);
    drop_expired(clock_());
}

std::size_t MemoryThrottleStore::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::uint64_t MemoryThrottleStore::evicted() const {
    std::lock_guard lock(mutex_);
    return evicted_;
}

}  // namespace obrix::accounts
