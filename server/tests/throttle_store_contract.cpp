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

}  // namespace
}  // namespace obrix::testing
