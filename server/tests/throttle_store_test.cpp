// The memory store of the throttle's counters and marks: the contract every store keeps, and its
// bounds: a flood of distinct keys never grows it past them, nor one kind crowds out the other.
#include "accounts/memory_throttle_store.hpp"
#include "throttle_store_contract.hpp"

namespace obrix::testing {
namespace {

using namespace std::chrono_literals;
using accounts::MemoryThrottleStore;

StoreUnderTest memory_store() {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(
        std::chrono::steady_clock::time_point(1h));
    // Small bounds, so that the contract's floods reach them.
    return StoreUnderTest{
        std::make_shared<MemoryThrottleStore>(
            MemoryThrottleStore::Bounds{.counters = 64, .marks = 16}, [now] { return *now; }),
        [now](std::chrono::milliseconds by) { *now += by; }, 80};
}

INSTANTIATE_TEST_SUITE_P(Memory, ThrottleStoreContract,
                         ::testing::Values(StoreKind{"Memory", memory_store}), store_kind_name);

// The bounds are the ones given, whatever their size: small ones and fifty times as many keys
// show them as well as the defaults and a million.
TEST(MemoryThrottleStore, AFloodOfDistinctKeysStaysWithinTheBound) {
    constexpr MemoryThrottleStore::Bounds kBounds{.counters = 100, .marks = 10};
    constexpr std::uint64_t kKeys = 5'000;
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store(kBounds, [&now] { return now; });
    // A mark (a trusted address) outlasts a flood of counters.
    store.put(test_key(0), 1, 24h);
    for (std::uint64_t n = 1; n <= kKeys; ++n) {
        store.add(test_key(n), 1, 1h, 5);
        ASSERT_LE(store.size(), kBounds.counters + 1) << "after " << n << " keys";
        now += 1ms;
    }
    EXPECT_EQ(store.size(), kBounds.counters + 1);
    EXPECT_EQ(store.peek(test_key(0)).value, 1) << "the mark was kept";
    EXPECT_EQ(store.peek(test_key(kKeys)).value, 1) << "the newest key is tracked";
    EXPECT_EQ(store.peek(test_key(kKeys - (kBounds.counters - 1))).value, 1);
    EXPECT_EQ(store.peek(test_key(kKeys - kBounds.counters)).value, 0) << "the oldest made room";
    EXPECT_EQ(store.evicted(), kKeys - kBounds.counters);
}

// Marks live thirty days and counters fifteen minutes: were they one kind, a flood of marks
// would push out every counter, the oldest-to-expire first. Each kind makes room for its own.
TEST(MemoryThrottleStore, MarksMakeRoomOnlyForMarks) {
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store({.counters = 10, .marks = 3}, [&now] { return now; });
    for (std::uint64_t n = 0; n < 10; ++n) {
        store.add(test_key(n), 1, 15min, 5);
    }
    for (std::uint64_t n = 100; n < 200; ++n) {
        store.put(test_key(n), 1, 24h * 30);
        now += 1ms;
    }
    for (std::uint64_t n = 0; n < 10; ++n) {
        EXPECT_EQ(store.peek(test_key(n)).value, 1) << "counter " << n;
    }
    EXPECT_EQ(store.marks(), 3u);
    EXPECT_EQ(store.peek(test_key(199)).value, 1) << "the newest mark";
    EXPECT_EQ(store.peek(test_key(196)).value, 0) << "the oldest marks made room";
}

// A counter that has reached its limit stands for a block: newcomers push out counters under
// their limits, and when there are none left the newcomer is refused, never the block dropped.
TEST(MemoryThrottleStore, ACounterAtItsLimitIsNeverDroppedForANewcomer) {
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store({.counters = 3, .marks = 1}, [&now] { return now; });
    store.add(test_key(1), 5, 15min, 5);
    now += 1s;
    store.add(test_key(2), 4, 15min, 5);  // one short of its limit
    store.add(test_key(3), 20, 15min, 20);
    now += 1s;
    EXPECT_TRUE(store.add(test_key(4), 1, 15min, 5).counted);
    EXPECT_EQ(store.peek(test_key(2)).value, 0) << "under its limit: it made room";
    EXPECT_EQ(store.evicted(), 1u);

    EXPECT_EQ(store.add(test_key(4), 4, 15min, 5).value, 5) << "now a block too";
    const auto refused = store.add(test_key(5), 1, 15min, 5);
    EXPECT_FALSE(refused.counted);
    EXPECT_EQ(store.peek(test_key(5)).value, 0);
    EXPECT_EQ(store.refused(), 1u);
    for (const std::uint64_t block : {1, 3, 4}) {
        EXPECT_GE(store.peek(test_key(block)).value, 5) << "block " << block;
    }

    EXPECT_EQ(store.add(test_key(4), -1, 15min, 5).value, 4) << "given back under its limit";
    EXPECT_TRUE(store.add(test_key(5), 1, 15min, 5).counted) << "so it can make room";
    now += 15min - 2s;  // the first block's end; the others' a second later
    EXPECT_TRUE(store.add(test_key(6), 1, 15min, 5).counted) << "the oldest block has ended";
    EXPECT_EQ(store.peek(test_key(3)).value, 20);
}

// An account's turns expire within seconds, before any counter: were they dropped first when
// the counters are full, each new counter would hand the account's guessers a fresh burst.
TEST(MemoryThrottleStore, AnAccountsTurnsOutlastAFloodOfCounters) {
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store({.counters = 10, .marks = 1}, [&now] { return now; });
    const accounts::TurnSchedule schedule{.spacing = 1'000ms, .burst = 2, .longest_wait = 10s};
    EXPECT_EQ(store.take_turn(test_key(0), schedule).wait, 0ms);
    EXPECT_EQ(store.take_turn(test_key(0), schedule).wait, 0ms);
    EXPECT_EQ(store.take_turn(test_key(0), schedule).wait, 1'000ms);
    for (std::uint64_t n = 1; n <= 100; ++n) {
        EXPECT_TRUE(store.add(test_key(n), 1, 15min, 5).counted) << n;
    }
    EXPECT_EQ(store.take_turn(test_key(0), schedule).wait, 2'000ms) << "no fresh burst";
}

TEST(MemoryThrottleStore, ExpiredCountersMakeRoomBeforeLiveOnesAreEvicted) {
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store({.counters = 2, .marks = 1}, [&now] { return now; });
    store.add(test_key(1), 1, 1s, 5);
    store.add(test_key(2), 1, 1min, 5);
    now += 2s;
    store.add(test_key(3), 1, 1min, 5);
    EXPECT_EQ(store.evicted(), 0u);
    EXPECT_EQ(store.peek(test_key(2)).value, 1);
    EXPECT_EQ(store.peek(test_key(3)).value, 1);
}

}  // namespace
}  // namespace obrix::testing
