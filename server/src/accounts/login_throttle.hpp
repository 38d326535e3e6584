// The sign-in throttle's rules over a ThrottleStore: hard blocks for one account from one
// address and for one address across accounts; an account alone only ever answers slower.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "accounts/throttle_store.hpp"

namespace obrix::accounts {

struct ThrottlePolicy {
    // Failures of one account from one address, then that pair is blocked for the window.
    int failures_per_pair = 5;
    // Failures from one address over every account, then the address is blocked.
    int failures_per_address = 20;
    std::chrono::seconds window{15 * 60};
    // An account's failures from addresses it has not signed in from, beyond this many in a
    // window, hold the answers to such addresses back: first_delay, doubling up to max_delay.
    // Never a block: whoever attacks an account cannot keep its owner out.
    int account_failures_before_delay = 5;
    std::chrono::milliseconds first_delay{250};
    std::chrono::milliseconds max_delay{2000};
    // A successful sign-in lets its address through the account's delay for this long.
    std::chrono::hours trusted_for{24 * 30};
};

// A hash secret for the throttle derived from the token secret, so that every instance sharing
// a store and a token secret hashes alike, and the store never learns the token secret.
std::vector<unsigned char> throttle_secret_from(const std::vector<unsigned char>& token_secret);

enum class ThrottleBlock {
    None,
    Pair,
    Address,
    // The store had no room to count the attempt, every counter it holds standing for a block:
    // an attempt that cannot be counted is not checked.
    Full,
};

class LoginThrottle {
public:
    // One sign-in attempt as the throttle saw it; pass it back with the outcome.
    struct Attempt {
        ThrottleBlock refused_by = ThrottleBlock::None;  // None: go on and check the password
        std::chrono::seconds retry_after{0};             // when refused
        std::chrono::milliseconds delay{0};              // hold the answer this long
        bool trusted_address = false;

        ThrottleKey pair{}, address{}, account{}, trusted{};
        std::int64_t pair_failures = 0;     // counting this attempt
        std::int64_t address_failures = 0;  // likewise
    };
    // The blocks a failure has just started: each is reported once, by the failure that
    // reached its limit, however many attempts it refuses afterwards.
    struct Started {
        bool pair = false;
        bool address = false;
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
    // names, so that the throttle cannot tell that); `address` is the client's. An admitted attempt
    // is counted as a failure until `succeeded` says otherwise, so attempts running side by side
    // cannot pass a limit between them.
    Attempt begin(std::string_view account, std::string_view address);
    Started failed(const Attempt& attempt);
    void succeeded(const Attempt& attempt);

    const ThrottlePolicy& policy() const { return policy_; }
    ThrottleStore& store() { return *store_; }

private:
    ThrottleKey key(std::string_view kind, std::string_view account,
                    std::string_view address) const;
    std::chrono::milliseconds delay_for(std::int64_t account_failures) const;

    std::shared_ptr<ThrottleStore> store_;
    std::vector<unsigned char> hash_secret_;
    ThrottlePolicy policy_;
};

}  // namespace obrix::accounts
