// The throttle's rules on their own: exact limits when attempts run side by side, the account's
// allowance and who is exempt from it, an IPv6 /48's own limit, blocks reported once and kept
// through floods, and how addresses are grouped.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "accounts/address_group.hpp"
#include "accounts/login_throttle.hpp"
#include "accounts/memory_throttle_store.hpp"

namespace obrix::accounts {
namespace {

using namespace std::chrono_literals;

class LoginThrottleTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point now{1h};
    std::shared_ptr<MemoryThrottleStore> store = std::make_shared<MemoryThrottleStore>(
        MemoryThrottleStore::Bounds{}, [this] { return now; });
    LoginThrottle throttle{store, std::vector<unsigned char>(32, 3)};

    // A whole failed attempt; the attempt as begun.
    LoginThrottle::Attempt fail(std::string_view account, std::string_view address) {
        const auto attempt = throttle.begin(account, address);
        if (attempt.refused_by == ThrottleBlock::None) {
            throttle.failed(attempt);
        }
        return attempt;
    }
};

TEST_F(LoginThrottleTest, AttemptsSideBySideNeverPassTheLimits) {
    // Nobody finishes: each admitted attempt is still being checked when the next arrives.
    const auto admitted = [&](auto account_of) {
        std::atomic<int> count{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    const auto attempt = throttle.begin(account_of(t, i), "192.0.2.1");
                    count += attempt.refused_by == ThrottleBlock::None ? 1 : 0;
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        return count.load();
    };
    EXPECT_EQ(admitted([](int, int) { return std::string("account:1"); }), 5);
    EXPECT_EQ(admitted([](int t, int i) { return "name:" + std::to_string(t * 100 + i); }), 15)
        << "the address had 5 of its 20 already";
}

// However many addresses guess at one account, they share its allowance, charged before any
// check: a burst of five at once, then a turn a second, waiting at most 4 s for one; beyond
// that, refused until a turn within reach is free. Never a block: turns come back as time goes.
TEST_F(LoginThrottleTest, GuessesFromManyAddressesShareTheAccountsAllowance) {
    struct Case {
        int guesses_before;               // at the same moment, each from an address of its own
        std::chrono::milliseconds later;  // then this much later, one more
        ThrottleBlock refused_by;
        std::chrono::milliseconds delay;   // the wait for its turn, when let through
        std::chrono::seconds retry_after;  // when refused
    };
    const std::vector<Case> cases = {
        {0, 0ms, ThrottleBlock::None, 0ms, 0s},        {4, 0ms, ThrottleBlock::None, 0ms, 0s},
        {5, 0ms, ThrottleBlock::None, 1000ms, 0s},     {8, 0ms, ThrottleBlock::None, 4000ms, 0s},
        {9, 0ms, ThrottleBlock::Allowance, 0ms, 1s},   {30, 0ms, ThrottleBlock::Allowance, 0ms, 1s},
        {9, 500ms, ThrottleBlock::Allowance, 0ms, 1s}, {9, 1000ms, ThrottleBlock::None, 4000ms, 0s},
        {30, 5000ms, ThrottleBlock::None, 0ms, 0s},  // the five at once went by then
        {30, 14000ms, ThrottleBlock::None, 0ms, 0s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.guesses_before) + " guesses, then one " +
                     std::to_string(c.later.count()) + " ms later");
        store = std::make_shared<MemoryThrottleStore>(MemoryThrottleStore::Bounds{},
                                                      [this] { return now; });
        LoginThrottle fresh(store, std::vector<unsigned char>(32, 3));
        fresh.succeeded(fresh.begin("name:minji", "198.51.100.7"));  // the owner, a while ago
        now += 1min;
        int admitted = 0;
        for (int i = 0; i < c.guesses_before; ++i) {
            const auto attempt = fresh.begin("name:minji", "10.0.0." + std::to_string(i + 1));
            if (attempt.refused_by == ThrottleBlock::None) {
                ++admitted;
                fresh.failed(attempt);
            } else {
                EXPECT_EQ(attempt.refused_by, ThrottleBlock::Allowance);
            }
        }
        EXPECT_EQ(admitted, std::min(c.guesses_before, 9)) << "five at once and four waiting";
        now += c.later;
        const auto next = fresh.begin("name:minji", "198.51.100.1");
        EXPECT_EQ(next.refused_by, c.refused_by);
        EXPECT_EQ(next.delay, c.delay);
        EXPECT_EQ(next.retry_after, c.retry_after);

        const auto owner = fresh.begin("name:minji", "198.51.100.7");
        EXPECT_EQ(owner.refused_by, ThrottleBlock::None) << "the owner's address is exempt";
        EXPECT_EQ(owner.delay, 0ms);
        EXPECT_EQ(fresh.begin("name:jiho", "10.0.0.1").delay, 0ms) << "another account's own";
    }
}

TEST_F(LoginThrottleTest, ATrustedAddressIsExemptFromTheAllowanceForThirtyDays) {
    const auto exhaust = [&](const std::string& prefix) {
        for (int i = 0; i < 30; ++i) {
            fail("account:1", prefix + std::to_string(i));
        }
    };
    throttle.succeeded(throttle.begin("account:1", "198.51.100.1"));
    exhaust("10.1.0.");
    EXPECT_EQ(throttle.begin("account:1", "198.51.100.2").refused_by, ThrottleBlock::Allowance)
        << "a stranger waits for a turn";
    const auto owner = throttle.begin("account:1", "198.51.100.1");
    EXPECT_TRUE(owner.trusted_address);
    EXPECT_EQ(owner.refused_by, ThrottleBlock::None);
    EXPECT_EQ(owner.delay, 0ms);
    throttle.succeeded(owner);

    now += 24h * 30 - 1min;
    exhaust("10.2.0.");
    const auto renewed = throttle.begin("account:1", "198.51.100.1");
    EXPECT_EQ(renewed.refused_by, ThrottleBlock::None) << "still within thirty days";
    EXPECT_EQ(renewed.delay, 0ms);
    throttle.succeeded(renewed);
    now += 2min;
    exhaust("10.3.0.");
    EXPECT_EQ(throttle.begin("account:1", "198.51.100.1").refused_by, ThrottleBlock::None)
        << "the last success renewed the trust";
    now += 24h * 30;
    exhaust("10.4.0.");
    EXPECT_EQ(throttle.begin("account:1", "198.51.100.1").refused_by, ThrottleBlock::Allowance)
        << "thirty days without a sign-in end the trust";
}

// One IPv6 /48 is one site's network, and its holder may use any of its /64s: failures across
// accounts are counted per /48 too, with five /64s' worth of room.
TEST_F(LoginThrottleTest, AnIpv6NetworkIsCountedByItsSlash48Too) {
    int network_starts = 0;
    for (int subnet = 0; subnet < 5; ++subnet) {
        for (int i = 0; i < 20; ++i) {
            const auto attempt = throttle.begin("name:" + std::to_string(subnet * 100 + i),
                                                "2001:db8:7:" + std::to_string(subnet) + "::1");
            ASSERT_EQ(attempt.refused_by, ThrottleBlock::None) << subnet << " " << i;
            network_starts += throttle.failed(attempt).network ? 1 : 0;
        }
    }
    EXPECT_EQ(network_starts, 1);
    const auto refused = throttle.begin("name:anyone", "2001:db8:7:ff::9");
    EXPECT_EQ(refused.refused_by, ThrottleBlock::Network) << "a /64 of its own, the same /48";
    EXPECT_EQ(refused.retry_after, 900s);
    EXPECT_EQ(throttle.begin("name:anyone", "2001:db8:8::1").refused_by, ThrottleBlock::None)
        << "the next /48";
    EXPECT_EQ(throttle.begin("name:anyone", "192.0.2.1").refused_by, ThrottleBlock::None);
    EXPECT_EQ(address_network("192.0.2.1"), "") << "IPv4 has no such network";
    EXPECT_EQ(address_network("2001:db8:7:ff::9"), "2001:db8:7::/48");
    EXPECT_EQ(address_network("::ffff:192.0.2.1"), "");
}

TEST_F(LoginThrottleTest, ABlockIsReportedOnceByTheFailureThatStartsIt) {
    int pair_starts = 0;
    int refusals = 0;
    for (int i = 0; i < 200; ++i) {
        const auto attempt = throttle.begin("account:1", "192.0.2.1");
        if (attempt.refused_by != ThrottleBlock::None) {
            ++refusals;
            EXPECT_EQ(attempt.refused_by, ThrottleBlock::Pair);
            EXPECT_EQ(attempt.retry_after, 900s);
            continue;
        }
        pair_starts += throttle.failed(attempt).pair ? 1 : 0;
    }
    EXPECT_EQ(pair_starts, 1);
    EXPECT_EQ(refusals, 195);

    int address_starts = 0;
    for (int i = 0; i < 100; ++i) {
        const auto attempt = throttle.begin("name:" + std::to_string(i), "192.0.2.1");
        if (attempt.refused_by == ThrottleBlock::None) {
            address_starts += throttle.failed(attempt).address ? 1 : 0;
        }
    }
    EXPECT_EQ(address_starts, 1);
}

TEST_F(LoginThrottleTest, ASuccessClearsItsPairAndGivesBackItsAddressCharge) {
    for (int i = 0; i < 4; ++i) {
        fail("account:1", "192.0.2.1");
    }
    throttle.succeeded(throttle.begin("account:1", "192.0.2.1"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fail("account:1", "192.0.2.1").refused_by, ThrottleBlock::None)
            << "the pair counts from zero again";
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(fail("name:" + std::to_string(i), "192.0.2.1").refused_by, ThrottleBlock::None);
    }
    EXPECT_EQ(throttle.begin("name:x", "192.0.2.1").refused_by, ThrottleBlock::Address)
        << "20 failures from the address, the successful attempt not among them";
}

// A flood of names nobody has: every one is counted, the store never grows past its bound,
// the oldest short-lived counts make room, and the owner's trust outlives the flood. Then a
// flood of "signed in from here" marks, which outlive every counter: they crowd out neither
// the counters nor a block, which holds throughout. The bound is the capacity given: a small
// one and some fifty times as many counters as fit in it show it as a million names would
// the default.
TEST_F(LoginThrottleTest, FloodsOfNamesOrOfMarksStayWithinTheBoundAndNeitherEndsABlock) {
    constexpr MemoryThrottleStore::Bounds kBounds{.counters = 200, .marks = 50};
    constexpr std::size_t kCapacity = kBounds.counters + kBounds.marks;
    constexpr int kNames = 5'000;
    store = std::make_shared<MemoryThrottleStore>(kBounds, [this] { return now; });
    LoginThrottle bounded(store, std::vector<unsigned char>(32, 3));
    bounded.succeeded(bounded.begin("account:1", "198.51.100.1"));
    // A guesser blocked on one account from one address before either flood.
    for (int i = 0; i < 5; ++i) {
        const auto attempt = bounded.begin("name:minji", "192.0.2.66");
        ASSERT_EQ(attempt.refused_by, ThrottleBlock::None) << i;
        bounded.failed(attempt);
    }
    const auto still_blocked = [&](const char* when) {
        EXPECT_EQ(bounded.begin("name:minji", "192.0.2.66").refused_by, ThrottleBlock::Pair)
            << "the block no longer holds " << when;
    };
    still_blocked("before the floods");

    const auto address_of = [](int n) {
        // Ten names from each address: under the address's limit, so nothing is refused.
        const int group = n / 10;
        return "10." + std::to_string(group >> 16 & 255) + "." + std::to_string(group >> 8 & 255) +
               "." + std::to_string(group & 255);
    };
    std::size_t largest = 0;
    for (int n = 0; n < kNames; ++n) {
        // Guesses at the owner's account among them, so that it is under attack throughout.
        const std::string name = n % 100 == 0 ? "account:1" : "name:" + std::to_string(n);
        const auto attempt = bounded.begin(name, address_of(n));
        ASSERT_EQ(attempt.refused_by, ThrottleBlock::None) << n;
        bounded.failed(attempt);
        largest = std::max(largest, store->size());
        now += 10ms;
    }
    EXPECT_LE(largest, kCapacity);
    EXPECT_GT(store->evicted(), 0u) << "the flood did fill the store";
    still_blocked("after the flood of names");

    const auto owner = bounded.begin("account:1", "198.51.100.1");
    EXPECT_EQ(owner.refused_by, ThrottleBlock::None);
    EXPECT_TRUE(owner.trusted_address) << "the owner's trust outlived the flood";
    EXPECT_EQ(owner.delay, 0ms);

    // The newest guesser is tracked, not silently dropped: its pair blocks at the fifth failure.
    const std::string last_name = "name:" + std::to_string(kNames - 1);
    const std::string last_address = address_of(kNames - 1);
    for (int i = 0; i < 4; ++i) {
        const auto attempt = bounded.begin(last_name, last_address);
        ASSERT_EQ(attempt.refused_by, ThrottleBlock::None) << i;
        bounded.failed(attempt);
    }
    EXPECT_EQ(bounded.begin(last_name, last_address).refused_by, ThrottleBlock::Pair);

    // People with accounts of their own sign in from address after address: each sign-in
    // leaves a mark that lives thirty days, far longer than any counter.
    for (int n = 0; n < kNames; ++n) {
        const auto attempt = bounded.begin("name:member" + std::to_string(n),
                                           "2001:db8:" + std::to_string(n) + "::1");
        ASSERT_EQ(attempt.refused_by, ThrottleBlock::None) << n;
        bounded.succeeded(attempt);
        largest = std::max(largest, store->size());
        now += 10ms;
    }
    EXPECT_LE(largest, kCapacity);
    still_blocked("after the flood of marks");
    EXPECT_EQ(bounded.begin(last_name, last_address).refused_by, ThrottleBlock::Pair)
        << "nor the newest guesser's";
    for (int i = 0; i < 5; ++i) {
        const auto attempt = bounded.begin("name:newcomer", "192.0.2.77");
        ASSERT_EQ(attempt.refused_by, ThrottleBlock::None) << i;
        bounded.failed(attempt);
    }
    EXPECT_EQ(bounded.begin("name:newcomer", "192.0.2.77").refused_by, ThrottleBlock::Pair)
        << "a guesser after the marks is counted like any other";
}

TEST(AddressGroup, OneSubscriberOneGroup) {
    struct Case {
        const char* address;
        const char* group;
    };
    const std::vector<Case> cases = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:0DB8:0001:0002:0:0:0:9", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"unknown", "unknown"},
        {"", ""},
        {"1.2.3.4.5", "1.2.3.4.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(address_group(c.address), c.group) << c.address;
    }
    EXPECT_EQ(address_group(std::string(200, '1')), std::string(200, '1'));
}

}  // namespace
}  // namespace obrix::accounts
