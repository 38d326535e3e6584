// Where the sign-in throttle keeps its counts: counters under hashed keys, each with its own
// lifetime, and long-lived marks. The rules live in LoginThrottle; a store only counts and forgets.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <limits>

namespace obrix::accounts {

// A keyed hash of what a counter is about (an account, an address, both), never the text.
using ThrottleKey = std::array<unsigned char, 16>;

struct ThrottleCount {
    std::int64_t value = 0;                  // 0 when nothing is stored under the key
    std::chrono::milliseconds remaining{0};  // until the counter expires
    // False when a store at its bound had no room for a new counter, every one it holds
    // standing for a block: nothing was counted.
    bool counted = true;
};

// Turns `spacing` apart, `burst` of which may be taken at once (a token bucket): how much
// checking one account may get from addresses that have not signed in to it.
struct TurnSchedule {
    std::chrono::milliseconds spacing{1000};
    std::int64_t burst = 5;
    // A turn further off than this is not taken: the attempt is refused instead.
    std::chrono::milliseconds longest_wait{4000};
};

struct Turn {
    bool taken = false;
    // Taken: how long to wait for it. Not taken: how long until a turn within the longest
    // wait would be free.
    std::chrono::milliseconds wait{0};
};

// For counters that never stand for a block.
inline constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// Every operation is atomic on its own; the policy needs no transaction spanning several.
// Counters (add) and marks (put) are two kinds: a store that bounds what it keeps bounds each
// kind on its own, so that no number of one kind can crowd out the other.
class ThrottleStore {
public:
    virtual ~ThrottleStore() = default;

    // Adds `delta` and returns the counter after the change. A positive delta on a missing or
    // expired counter starts it from zero with lifetime `ttl`; an existing counter keeps its
    // expiry. A negative delta never creates a counter and never takes one below zero. From
    // `limit` on, the counter stands for a block: a store short of room never drops it to make
    // room for another, and refuses the newcomer instead when nothing else can go.
    virtual ThrottleCount add(const ThrottleKey& key, std::int64_t delta,
                              std::chrono::milliseconds ttl, std::int64_t limit) = 0;
    // Sets a mark (or turns a counter into one): `value` with a fresh lifetime `ttl`. Marks
    // outlive counters by far ("signed in from here" for thirty days).
    virtual void put(const ThrottleKey& key, std::int64_t value, std::chrono::milliseconds ttl) = 0;
    // Takes the next turn of `schedule` under `key`: from the first, turns `spacing` apart,
    // `burst` of them at once. The entry lives until its schedule would be idle again, a few
    // seconds, and stands for a block all that time: dropping it early would hand out a fresh
    // burst. Its value counts the turns taken since it was idle. A turn further off than
    // `longest_wait` changes nothing.
    virtual Turn take_turn(const ThrottleKey& key, const TurnSchedule& schedule) = 0;
    virtual ThrottleCount peek(const ThrottleKey& key) = 0;
    virtual void remove(const ThrottleKey& key) = 0;
    // Drops expired counters; the server calls it on a timer.
    virtual void prune() = 0;
};

}  // namespace obrix::accounts
