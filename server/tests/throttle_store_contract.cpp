// What every ThrottleStore must do, written once; each kind of store joins by naming a factory
// in an INSTANTIATE_TEST_SUITE_P of ThrottleStoreContract in its own test program.
#include <thread>
#include <vector>

#include "throttle_store_contract.hpp"

namespace obrix::testing {
namespace {

using namespace std::chrono_literals;

TEST_P(ThrottleStoreContract, AddCountsWithinOneLifetime) {
    const auto key = test_key(1);
    EXPECT_EQ(store().peek(key).value, 0) << "nothing stored yet";
    const auto first = store().add(key, 1, 10'000ms, accounts::kNoLimit);
    EXPECT_EQ(first.value, 1);
    EXPECT_EQ(first.remaining, 10'000ms);

    advance(4'000ms);
    const auto second = store().add(key, 1, 10'000ms, accounts::kNoLimit);
    EXPECT_EQ(second.value, 2);
    EXPECT_EQ(second.remaining, 6'000ms) << "adding does not extend the lifetime";
    EXPECT_EQ(store().add(key, 3, 10'000ms, accounts::kNoLimit).value, 5);

    advance(6'000ms);
    EXPECT_EQ(store().peek(key).value, 0) << "expired at the end of its lifetime";
    const auto again = store().add(key, 1, 10'000ms, accounts::kNoLimit);
    EXPECT_EQ(again.value, 1) << "counting starts afresh";
    EXPECT_EQ(again.remaining, 10'000ms);
}

TEST_P(ThrottleStoreContract, GivingBackNeverCreatesNorGoesBelowZero) {
    const auto key = test_key(2);
    EXPECT_EQ(store().add(key, -1, 10'000ms, accounts::kNoLimit).value, 0);
    EXPECT_EQ(store().add(key, 1, 10'000ms, accounts::kNoLimit).value, 1)
        << "the give-back left nothing behind";
    EXPECT_EQ(store().add(key, -5, 10'000ms, accounts::kNoLimit).value, 0);
    EXPECT_EQ(store().add(key, 1, 10'000ms, accounts::kNoLimit).value, 1);
}

TEST_P(ThrottleStoreContract, PutRestartsTheLifetimeAndRemoveForgets) {
    const auto key = test_key(3);
    store().add(key, 4, 1'000ms, accounts::kNoLimit);
    advance(900ms);
    store().put(key, 1, 30'000ms);
    advance(500ms);
    const auto put = store().peek(key);
    EXPECT_EQ(put.value, 1);
    EXPECT_EQ(put.remaining, 29'500ms);

    store().remove(key);
    EXPECT_EQ(store().peek(key).value, 0);
    store().remove(test_key(99));  // removing what is not there is harmless
}

TEST_P(ThrottleStoreContract, KeysAreIndependentAndPruningKeepsLiveOnes) {
    store().add(test_key(10), 1, 1'000ms, accounts::kNoLimit);
    store().add(test_key(11), 7, 60'000ms, accounts::kNoLimit);
    advance(2'000ms);
    store().prune();
    EXPECT_EQ(store().peek(test_key(10)).value, 0);
    EXPECT_EQ(store().peek(test_key(11)).value, 7);
}

TEST_P(ThrottleStoreContract, AddsFromManyThreadsAllCount) {
    const auto key = test_key(20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                store().add(key, 1, 60'000ms, accounts::kNoLimit);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(store().peek(key).value, 4000);
}

// An account's allowance: a burst at once, then one turn a spacing apart; a turn further off
// than the longest wait is refused and changes nothing; an idle schedule starts afresh.
TEST_P(ThrottleStoreContract, TurnsComeInABurstThenSpacedAndNoFurtherThanTheLongestWait) {
    const accounts::TurnSchedule schedule{.spacing = 1'000ms, .burst = 3, .longest_wait = 2'000ms};
    const auto key = test_key(30);
    struct Expected {
        bool taken;
        std::chrono::milliseconds wait;
    };
    const auto take = [&](const std::vector<Expected>& expected, const char* when) {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const accounts::Turn turn = store().take_turn(key, schedule);
            EXPECT_EQ(turn.taken, expected[i].taken) << when << ", turn " << i;
            EXPECT_EQ(turn.wait, expected[i].wait) << when << ", turn " << i;
        }
    };
    take({{true, 0ms},
          {true, 0ms},
          {true, 0ms},
          {true, 1'000ms},
          {true, 2'000ms},
          {false, 1'000ms},
          {false, 1'000ms}},
         "at once");
    advance(1'500ms);
    take({{true, 1'500ms}, {false, 500ms}}, "1.5 s on");
    EXPECT_EQ(store().take_turn(test_key(31), schedule).wait, 0ms) << "another key's own";
    advance(10'000ms);
    take({{true, 0ms}, {true, 0ms}, {true, 0ms}, {true, 1'000ms}}, "idle since");
}

// Whatever a store's bounds: blocks counted until the store has no room for more, then a flood
// of marks and one of new counters leave every block counted where it was; each newcomer is
// either counted and kept or said to be uncounted, never silently dropped; and the newest mark
// is kept.
TEST_P(ThrottleStoreContract, NoFloodOfMarksOrCountersDropsABlockOrANewcomerSilently) {
    constexpr std::int64_t kLimit = 5;
    const std::size_t room = subject.room;
    std::vector<accounts::ThrottleKey> blocks;
    for (std::uint64_t n = 0; n < room; ++n) {
        if (store().add(test_key(n), kLimit, 900'000ms, kLimit).counted) {
            blocks.push_back(test_key(n));
        }
    }
    ASSERT_FALSE(blocks.empty());
    for (std::uint64_t n = 0; n < 3 * room; ++n) {
        store().put(test_key(10'000 + n), 1, 30LL * 24 * 3'600'000ms);
    }
    EXPECT_EQ(store().peek(test_key(10'000 + 3 * room - 1)).value, 1) << "the newest mark";
    for (std::uint64_t n = 0; n < 3 * room; ++n) {
        const auto key = test_key(20'000 + n);
        const auto added = store().add(key, 1, 900'000ms, kLimit);
        if (added.counted) {
            ASSERT_EQ(added.value, 1) << n;
            ASSERT_EQ(store().peek(key).value, 1) << "counted, then dropped: " << n;
        } else {
            ASSERT_EQ(store().peek(key).value, 0) << n;
        }
    }
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        ASSERT_EQ(store().peek(blocks[n]).value, kLimit) << "block " << n << " was dropped";
    }
}

}  // namespace
}  // namespace obrix::testing
