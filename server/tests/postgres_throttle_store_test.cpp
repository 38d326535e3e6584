// The throttle store's contract run against PostgreSQL: a fresh database per test, on a
// clock the test moves.
#include <thread>
#include <vector>

#include "postgres/throttle_store.hpp"
#include "postgres_cluster.hpp"
#include "throttle_store_contract.hpp"

namespace obrix::testing {
namespace {

using namespace std::chrono_literals;

StoreUnderTest postgres_store() {
    // The clock starts at a fixed instant and lives in a shared pointer, so the store's clock and
    // the advance function read and move the same time point.
    auto now = std::make_shared<std::chrono::system_clock::time_point>(
        std::chrono::system_clock::time_point(std::chrono::seconds(1'750'000'000)));
    // Each call makes a new database, so no test sees counts another test left behind.
    auto connection =
        std::make_shared<postgres::SharedConnection>(PostgresCluster::shared().create_database());
    return StoreUnderTest{
        std::make_shared<postgres::PostgresThrottleStore>(connection, [now] { return *now; }),
        [now](std::chrono::milliseconds by) { *now += by; }, 40};
}

INSTANTIATE_TEST_SUITE_P(Postgres, ThrottleStoreContract,
                         ::testing::Values(StoreKind{"Postgres", postgres_store}), store_kind_name);

}  // namespace
}  // namespace obrix::testing

namespace obrix::testing {
namespace {

TEST(PostgresThrottleStore, InstancesOnTheirOwnConnectionsCountAsOne) {
    const std::string uri = PostgresCluster::shared().create_database();
    const auto key = test_key(7);
    // Four threads, each with its own connection and store, add 1 two hundred times to one key.
    // Only if no increment is lost across connections does the total come to 4 × 200 = 800.
    std::vector<std::thread> instances;
    for (int i = 0; i < 4; ++i) {
        instances.emplace_back([&uri, &key] {
            postgres::PostgresThrottleStore store(
                std::make_shared<postgres::SharedConnection>(uri));
            for (int n = 0; n < 200; ++n) {
                store.add(key, 1, std::chrono::minutes(15), accounts::kNoLimit);
            }
        });
    }
    for (auto& instance : instances) {
        instance.join();
    }
    // A fresh store on its own connection reads the total, so the count checked is the one the
    // database holds.
    postgres::PostgresThrottleStore store(std::make_shared<postgres::SharedConnection>(uri));
    EXPECT_EQ(store.peek(key).value, 800);
}

}  // namespace
}  // namespace obrix::testing
