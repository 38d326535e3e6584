// The throttle's counters: what any store must do (run for each kind of store), and the
// memory store's bound: a flood of distinct keys never grows it past its capacity.
#include <thread>
#include <vector>

#include "accounts/memory_throttle_store.hpp"
#include "throttle_store_contract.hpp"

namespace obrix::testing {
namespace {

using namespace std::chrono_literals;
using accounts::MemoryThrottleStore;

TEST_P(ThrottleStoreContract, AddCountsWithinOneLifetime) {
    const auto key = test_key(1);
    EXPECT_EQ(store().peek(key).value, 0) << "nothing stored yet";
    const auto first = store().add(key, 1, 10'000ms);
    EXPECT_EQ(first.value, 1);
    EXPECT_EQ(first.remaining, 10'000ms);

    advance(4'000ms);
    const auto second = store().add(key, 1, 10'000ms);
    EXPECT_EQ(second.value, 2);
    EXPECT_EQ(second.remaining, 6'000ms) << "adding does not extend the lifetime";
    EXPECT_EQ(store().add(key, 3, 10'000ms).value, 5);

    advance(6'000ms);
    EXPECT_EQ(store().peek(key).value, 0) << "expired at the end of its lifetime";
    const auto again = store().add(key, 1, 10'000ms);
    EXPECT_EQ(again.value, 1) << "counting starts afresh";
    EXPECT_EQ(again.remaining, 10'000ms);
}

TEST_P(ThrottleStoreContract, GivingBackNeverCreatesNorGoesBelowZero) {
    const auto key = test_key(2);
    EXPECT_EQ(store().add(key, -1, 10'000ms).value, 0);
    EXPECT_EQ(store().add(key, 1, 10'000ms).value, 1) << "the give-back left nothing behind";
    EXPECT_EQ(store().add(key, -5, 10'000ms).value, 0);
    EXPECT_EQ(store().add(key, 1, 10'000ms).value, 1);
}

TEST_P(ThrottleStoreContract, PutRestartsTheLifetimeAndRemoveForgets) {
    const auto key = test_key(3);
    store().add(key, 4, 1'000ms);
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
    store().add(test_key(10), 1, 1'000ms);
    store().add(test_key(11), 7, 60'000ms);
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
                store().add(key, 1, 60'000ms);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(store().peek(key).value, 4000);
}

StoreUnderTest memory_store() {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(
        std::chrono::steady_clock::time_point(1h));
    return StoreUnderTest{std::make_shared<MemoryThrottleStore>(
                              MemoryThrottleStore::kDefaultCapacity, [now] { return *now; }),
                          [now](std::chrono::milliseconds by) { *now += by; }};
}

INSTANTIATE_TEST_SUITE_P(Memory, ThrottleStoreContract,
                         ::testing::Values(StoreKind{"Memory", memory_store}), store_kind_name);

TEST(MemoryThrottleStore, AMillionDistinctKeysStayWithinTheCapacity) {
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store(1000, [&now] { return now; });
    // A counter that lives long (a trusted address) outlasts a flood of short ones.
    store.put(test_key(0), 1, 24h);
    for (std::uint64_t n = 1; n <= 1'000'000; ++n) {
        store.add(test_key(n), 1, 1h);
        ASSERT_LE(store.size(), 1000u) << "after " << n << " keys";
        now += 1ms;
    }
    EXPECT_EQ(store.size(), 1000u);
    EXPECT_EQ(store.peek(test_key(0)).value, 1) << "the long-lived counter was kept";
    EXPECT_EQ(store.peek(test_key(1'000'000)).value, 1) << "the newest key is tracked";
    EXPECT_EQ(store.peek(test_key(999'002)).value, 1);
    EXPECT_EQ(store.peek(test_key(999'001)).value, 0) << "the oldest made room";
    EXPECT_EQ(store.evicted(), 1'000'001u - 1000u);
}

TEST(MemoryThrottleStore, ExpiredCountersMakeRoomBeforeLiveOnesAreEvicted) {
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store(2, [&now] { return now; });
    store.add(test_key(1), 1, 1s);
    store.add(test_key(2), 1, 1min);
    now += 2s;
    store.add(test_key(3), 1, 1min);
    EXPECT_EQ(store.evicted(), 0u);
    EXPECT_EQ(store.peek(test_key(2)).value, 1);
    EXPECT_EQ(store.peek(test_key(3)).value, 1);
}

}  // namespace
}  // namespace obrix::testing
