// Where the sign-in throttle keeps its counts: counters under hashed keys, each with its own
// lifetime. The rules live in LoginThrottle; a store only counts and forgets.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace obrix::accounts {

// A keyed hash of what a counter is about (an account, an address, both), never the text.
using ThrottleKey = std::array<unsigned char, 16>;

struct ThrottleCount {
    std::int64_t value = 0;                  // 0 when nothing is stored under the key
    std::chrono::milliseconds remaining{0};  // until the counter expires
};

// Every operation is atomic on its own; the policy needs no transaction spanning several.
class ThrottleStore {
public:
    virtual ~ThrottleStore() = default;

    // Adds `delta` and returns the counter after the change. A positive delta on a missing or
    // expired counter starts it from zero with lifetime `ttl`; an existing counter keeps its
    // expiry. A negative delta never creates a counter and never takes one below zero.
    virtual ThrottleCount add(const ThrottleKey& key, std::int64_t delta,
                              std::chrono::milliseconds ttl) = 0;
    // Sets the counter to `value` with a fresh lifetime `ttl`.
    virtual void put(const ThrottleKey& key, std::int64_t value, std::chrono::milliseconds ttl) = 0;
    virtual ThrottleCount peek(const ThrottleKey& key) = 0;
    virtual void remove(const ThrottleKey& key) = 0;
    // Drops expired counters; the server calls it on a timer.
    virtual void prune() = 0;
};

}  // namespace obrix::accounts
