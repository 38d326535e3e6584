/*
 * Keeps throttle counters, turn schedules and trust marks in memory under one mutex, each with an
 * expiry. entries_ maps keys to entries, and three shelves ordered by (expiry, key) file each
 * entry as a mark, a counter below its limit, or a counter at its limit, which stands for a block.
 * Because both the shelf and the position follow from an entry's fields, every change runs as
 * unfile, change, file. When a bound is reached, expired entries go first, then the live counter
 * or mark nearest its end; a held counter is never evicted.
 */
#include "accounts/memory_throttle_store.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace obrix::accounts {

std::size_t MemoryThrottleStore::KeyHash::operator()(const ThrottleKey& key) const {
    // The keys are already the output of a keyed hash: any eight of their bytes will do.
    std::size_t value = 0;
    // The first sizeof(std::size_t) bytes of the key serve as the bucket hash.
    std::memcpy(&value, key.data(), sizeof value);
    return value;
}

MemoryThrottleStore::MemoryThrottleStore(Bounds bounds, Clock clock)
    : bounds_(bounds), clock_(std::move(clock)) {
    if (bounds_.counters == 0 || bounds_.marks == 0) {
        throw std::invalid_argument("a throttle store needs room for a counter and a mark");
    }
}

MemoryThrottleStore::Shelf MemoryThrottleStore::shelf_of(const Entry& entry) {
    if (entry.mark) {
        return kMarks;
    }
    // A counter is held once its value reaches its limit: with a limit of 5, a value of 5 is held
    // and 4 is not. Marks are filed apart whatever their value.
    return entry.value >= entry.limit ? kHeld : kCounters;
}

void MemoryThrottleStore::file(const ThrottleKey& key, const Entry& entry) {
    shelves_[shelf_of(entry)].emplace(entry.expires, key);
}

void MemoryThrottleStore::unfile(const ThrottleKey& key, const Entry& entry) {
    shelves_[shelf_of(entry)].erase({entry.expires, key});
}

MemoryThrottleStore::Entry* MemoryThrottleStore::live(const ThrottleKey& key, Time now) {
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return nullptr;
    }
    // An entry whose expiry equals now counts as expired and is erased on reading, so callers only
    // see live entries.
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
    // The entry's current fields are needed to find its place on a shelf, so it is unfiled before
    // it is erased.
    unfile(key, found->second);
    entries_.erase(found);
}

void MemoryThrottleStore::drop_expired(Time now) {
    for (auto& shelf : shelves_) {
        // Each shelf is ordered by expiry, so its expired entries sit at the front.
        while (!shelf.empty() && shelf.begin()->first <= now) {
            entries_.erase(shelf.begin()->second);
            shelf.erase(shelf.begin());
        }
    }
}

bool MemoryThrottleStore::make_room(bool mark, Time now) {
    const auto held = [&] {
        // Held counters count against the counter bound even though they are never evicted.
        return mark ? shelves_[kMarks].size() : shelves_[kCounters].size() + shelves_[kHeld].size();
    };
    if (held() < (mark ? bounds_.marks : bounds_.counters)) {
        return true;
    }
    drop_expired(now);
    if (held() < (mark ? bounds_.marks : bounds_.counters)) {
        return true;
    }
    // Full of live entries: the one closest to its end is worth the least, but a counter that
    // stands for a block is worth more than any newcomer.
    auto& shelf = shelves_[mark ? kMarks : kCounters];
    // Only counters below their limit are evicted. When all live counters are held, the newcomer
    // is refused and counted in refused_. For marks the shelf cannot be empty here, since its size
    // has reached a bound of at least one.
    if (shelf.empty()) {
        ++refused_;
        return false;
    }
    entries_.erase(shelf.begin()->second);
    shelf.erase(shelf.begin());
    ++evicted_;
    return true;
}

ThrottleCount MemoryThrottleStore::count_of(const Entry& entry, Time now) const {
    return ThrottleCount{entry.value,
                         std::chrono::ceil<std::chrono::milliseconds>(entry.expires - now)};
}

ThrottleCount MemoryThrottleStore::add(const ThrottleKey& key, std::int64_t delta,
                                       std::chrono::milliseconds ttl, std::int64_t limit) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    Entry* entry = live(key, now);
    if (entry == nullptr) {
        // A give-back or zero change on a missing or expired counter returns a default count and
        // creates nothing.
        if (delta <= 0) {
            return {};
        }
        if (!make_room(false, now)) {
            return ThrottleCount{.counted = false};
        }
        // The ttl applies only when the counter is created; later adds keep its expiry, so the
        // window runs from the first charge.
        entry = &entries_.emplace(key, Entry{0, now + ttl, limit, false}).first->second;
        file(key, *entry);
    }
    unfile(key, *entry);
    // The value never goes below zero.
    entry->value = std::max<std::int64_t>(0, entry->value + delta);
    // A changed limit can move the counter between the counter and held shelves when it is filed
    // again.
    entry->limit = limit;
    file(key, *entry);
    return count_of(*entry, now);
}

void MemoryThrottleStore::put(const ThrottleKey& key, std::int64_t value,
                              std::chrono::milliseconds ttl) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    // Any earlier entry under this key is replaced, and its expiry starts over.
    erase(key);
    make_room(true, now);  // a mark can always make room for itself
    const Entry& entry =
        entries_.emplace(key, Entry{value, now + ttl, kNoLimit, true}).first->second;
    file(key, entry);
}

Turn MemoryThrottleStore::take_turn(const ThrottleKey& key, const TurnSchedule& schedule) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    Entry* entry = live(key, now);
    // The entry's expiry is when the schedule would be idle again (a full bucket): turns go
    // from there, `burst` of them ahead of it at once.
    const Time idle_at = entry ? entry->expires : now;
    // With a burst of 5 and a spacing of 1 s, five calls at once each get a wait of 0 while the
    // idle time moves to now+5 s. A sixth call gets a turn at now+1 s, a wait of 1000 ms.
    const auto ahead = schedule.spacing * (schedule.burst - 1);
    const Time turn = std::max(now, idle_at - ahead);
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(turn - now);
    // Nothing is taken and the entry stays unchanged. With longest_wait at 4 s and a wait of 6 s,
    // the caller is told 2 s, after which a turn would be within reach.
    if (wait > schedule.longest_wait) {
        return Turn{.taken = false, .wait = wait - schedule.longest_wait};
    }
    if (entry == nullptr) {
        if (!make_room(false, now)) {
            // There was no room for a new schedule, so one spacing is offered as the retry time.
            return Turn{.taken = false, .wait = schedule.spacing};
        }
        // Never dropped early: it lives seconds, and dropping it would hand out a new burst.
        entry = &entries_.emplace(key, Entry{0, now, 1, false}).first->second;
    } else {
        unfile(key, *entry);
    }
    entry->value += 1;  // turns taken since the schedule was last idle
    // Each turn moves the idle time one spacing later. Once now passes it, live drops the entry
    // and the next call starts a fresh burst.
    entry->expires = idle_at + schedule.spacing;
    // With a limit of 1 and a value of at least 1, a turn entry is filed as held, so make_room
    // never evicts it.
    file(key, *entry);
    return Turn{.taken = true, .wait = wait};
}

ThrottleCount MemoryThrottleStore::peek(const ThrottleKey& key) {
    std::lock_guard lock(mutex_);
    const Time now = clock_();
    const Entry* entry = live(key, now);
    // A missing or expired key gives a default ThrottleCount.
    return entry ? count_of(*entry, now) : ThrottleCount{};
}

void MemoryThrottleStore::remove(const ThrottleKey& key) {
    std::lock_guard lock(mutex_);
    erase(key);
}

void MemoryThrottleStore::prune() {
    std::lock_guard lock(mutex_);
    // Expired entries are otherwise dropped only when read or when room is needed; this clears
    // them all at once.
    drop_expired(clock_());
}

std::size_t MemoryThrottleStore::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t MemoryThrottleStore::marks() const {
    std::lock_guard lock(mutex_);
    return shelves_[kMarks].size();
}

// This counts live counters or marks dropped to make room for newcomers.
std::uint64_t MemoryThrottleStore::evicted() const {
    std::lock_guard lock(mutex_);
    return evicted_;
}

// This counts newcomers turned away because every live counter was held.
std::uint64_t MemoryThrottleStore::refused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

}  // namespace obrix::accounts
