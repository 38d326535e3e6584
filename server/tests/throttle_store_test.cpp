// The memory store of the throttle's counters: the contract every store keeps, and its bound: a
// flood of distinct keys never grows it past its capacity.
#include "accounts/memory_throttle_store.hpp"
#include "throttle_store_contract.hpp"

namespace obrix::testing {
namespace {

using namespace std::chrono_literals;
using accounts::MemoryThrottleStore;

StoreUnderTest memory_store() {
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(
        std::chrono::steady_clock::time_point(1h));
    return StoreUnderTest{std::make_shared<MemoryThrottleStore>(
                              MemoryThrottleStore::kDefaultCapacity, [now] { return *now; }),
                          [now](std::chrono::milliseconds by) { *now += by; }};
}

INSTANTIATE_TEST_SUITE_P(Memory, ThrottleStoreContract,
                         ::testing::Values(StoreKind{"Memory", memory_store}), store_kind_name);

// The bound is the capacity given, whatever its size: a small one and fifty times as many keys
// show it as well as the default and a million.
TEST(MemoryThrottleStore, AFloodOfDistinctKeysStaysWithinTheCapacity) {
    constexpr std::size_t kCapacity = 100;
    constexpr std::uint64_t kKeys = 5'000;
    std::chrono::steady_clock::time_point now(1h);
    MemoryThrottleStore store(kCapacity, [&now] { return now; });
    // A counter that lives long (a trusted address) outlasts a flood of short ones.
    store.put(test_key(0), 1, 24h);
    for (std::uint64_t n = 1; n <= kKeys; ++n) {
        store.add(test_key(n), 1, 1h);
        ASSERT_LE(store.size(), kCapacity) << "after " << n << " keys";
        now += 1ms;
    }
    EXPECT_EQ(store.size(), kCapacity);
    EXPECT_EQ(store.peek(test_key(0)).value, 1) << "the long-lived counter was kept";
    EXPECT_EQ(store.peek(test_key(kKeys)).value, 1) << "the newest key is tracked";
    // The long-lived counter and the newest capacity - 1 keys.
    EXPECT_EQ(store.peek(test_key(kKeys - (kCapacity - 2))).value, 1);
    EXPECT_EQ(store.peek(test_key(kKeys - (kCapacity - 1))).value, 0) << "the oldest made room";
    EXPECT_EQ(store.evicted(), kKeys + 1 - kCapacity);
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
