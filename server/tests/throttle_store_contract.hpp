// What every ThrottleStore must do, as a parameterised suite: a store kind joins by naming a
// factory in an INSTANTIATE_TEST_SUITE_P of ThrottleStoreContract.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "accounts/throttle_store.hpp"

namespace obrix::testing {

// A fresh, empty store and a way to let its clock run forward.
struct StoreUnderTest {
    std::shared_ptr<accounts::ThrottleStore> store;
    std::function<void(std::chrono::milliseconds)> advance;
    // More entries than the store keeps of either kind (for one that keeps everything, enough
    // to show that it does).
    std::size_t room;
};

struct StoreKind {
    std::string name;
    std::function<StoreUnderTest()> make;
};

inline void PrintTo(const StoreKind& kind, std::ostream* out) {
    *out << kind.name;
}

inline std::string store_kind_name(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param.name;
}

class ThrottleStoreContract : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { subject = GetParam().make(); }
    accounts::ThrottleStore& store() { return *subject.store; }
    void advance(std::chrono::milliseconds by) { subject.advance(by); }

    StoreUnderTest subject;
};

// Distinct keys for the tests: `n` spelled into the first bytes.
inline accounts::ThrottleKey test_key(std::uint64_t n) {
    accounts::ThrottleKey key{};
    for (std::size_t i = 0; i < 8; ++i) {
        key[i] = static_cast<unsigned char>(n >> (8 * i));
    }
    key[15] = 0x5A;
    return key;
}

}  // namespace obrix::testing
