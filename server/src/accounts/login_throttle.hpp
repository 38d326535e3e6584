// The sign-in throttle's rules over a ThrottleStore: hard blocks for one account from one
// address, for one address and for one IPv6 network across accounts; and an allowance of
// checks for each account from addresses that have not signed in to it, charged before any.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "accounts/throttle_store.hpp"

namespace obrix::accounts {

struct ThrottlePolicy {
    // Failures of one account from one address, then that pair is blocked for the window.
    int failures_per_pair = 5;
    // Failures from one address (an IPv6 /64) over every account, then it is blocked.
    int failures_per_address = 20;
    // Failures from one IPv6 /48, one site's network, over every account: five /64s' worth,
    // since whoever holds a /48 can use any of its 65,536 /64s.
    int failures_per_network = 100;
    std::chrono::seconds window{15 * 60};
    // Checks of one account from addresses it has not signed in from: a burst at once, then
    // one a second, waiting up to 4 s for a turn (well within the 10 s a proxy waits for an
    // answer); beyond that, refused. However many addresses guess, they share this.
    TurnSchedule allowance{};
    // A successful sign-in exempts its address from the account's allowance for this long.
    std::chrono::hours trusted_for{24 * 30};
};

// A hash secret for the throttle derived from the token secret, so that every instance sharing
// a store and a token secret hashes alike, and the store never learns the token secret.
std::vector<unsigned char> throttle_secret_from(const std::vector<unsigned char>& token_secret);

enum class ThrottleBlock {
    None,
    Pair,
    Address,
    Network,
    // The account's allowance for addresses it has not signed in from is used up.
    Allowance,
    // The store had no room to count the attempt, every counter it holds standing for a block:
    // an attempt that cannot be counted is not checked.
    Full,
};

class LoginThrottle {
public:
    // What an attempt is counted under: the account from the address, the address, and for
    // IPv6 its /48 (none for IPv4).
    enum Scope : std::size_t { kPair, kAddress, kNetwork, kScopes };

    // One sign-in attempt as the throttle saw it; pass it back with the outcome.
    struct Attempt {
        ThrottleBlock refused_by = ThrottleBlock::None;  // None: go on and check the password
        std::chrono::seconds retry_after{0};             // when refused
        // How long to wait for the account's turn before checking the password.
        std::chrono::milliseconds delay{0};
        bool trusted_address = false;

        std::array<ThrottleKey, kScopes> counters{};  // the keys, by scope
        std::array<bool, kScopes> applies{};
        std::array<std::int64_t, kScopes> failures{};  // counting this attempt
        ThrottleKey trusted{}, turns{};
    };
    // The blocks a failure has just started: each is reported once, by the failure that
    // reached its limit, however many attempts it refuses afterwards.
    struct Started {
        bool pair = false;
        bool address = false;
        bool network = false;
    };

    // Counts in memory, under a random hash key.
    explicit LoginThrottle(ThrottlePolicy policy = {});
    // `hash_secret` keys the hash that turns names and addresses into store keys; instances
    // sharing a store must share it.
    LoginThrottle(std::shared_ptr<ThrottleStore> store, std::vector<unsigned char> hash_secret,
                  ThrottlePolicy policy = {});
    ~LoginThrottle();
    LoginThrottle(const LoginThrottle&) = delete;
    LoginThrottle& operator=(const LoginThrottle&) = delete;

    // `account` is what was typed, as throttle_identifier reads it (never which account it
    // names, so that the throttle cannot tell that); `address` is the client's. An admitted
    // attempt is counted as a failure until `succeeded` says otherwise, so attempts running side
    // by side cannot pass a limit between them; one from an address that has not signed in to
    // the account has taken one of its turns, and its `delay` says how long to wait for it.
    Attempt begin(std::string_view account, std::string_view address);
    Started failed(const Attempt& attempt);
    void succeeded(const Attempt& attempt);

    const ThrottlePolicy& policy() const { return policy_; }
    ThrottleStore& store() { return *store_; }

private:
    ThrottleKey key(std::string_view kind, std::string_view account,
                    std::string_view address) const;
    int limit(Scope scope) const;
    void give_back(const Attempt& attempt, std::size_t scopes);

    std::shared_ptr<ThrottleStore> store_;
    std::vector<unsigned char> hash_secret_;
    ThrottlePolicy policy_;
};

}  // namespace obrix::accounts
