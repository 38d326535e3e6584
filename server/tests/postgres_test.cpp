// Shared mode on a real PostgreSQL cluster: the schema brought up to date on connect, a store
// that outlives a database restart, and the one table of several instances: one dealer by
// the lock, the others following its snapshots, a new dealer when it goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>

#include "postgres/account_store.hpp"
#include "postgres/schema.hpp"
#include "postgres/shared_table.hpp"
#include "postgres_cluster.hpp"

namespace obrix::postgres {
namespace {

using testing::PostgresCluster;
using namespace std::chrono_literals;

// Waits for `condition` with a deadline instead of sleeping a fixed time.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Stops the shared cluster for as long as it lives: however the test leaves the scope, an
// assertion's early return included, the cluster runs again for the tests after it.
class ClusterStopped {
public:
    explicit ClusterStopped(PostgresCluster& cluster) : cluster_(cluster) { cluster_.stop(); }
    ~ClusterStopped() { cluster_.start(); }
    ClusterStopped(const ClusterStopped&) = delete;
    ClusterStopped& operator=(const ClusterStopped&) = delete;

private:
    PostgresCluster& cluster_;
};

int schema_version(Connection& connection) {
    return static_cast<int>(connection.run("SELECT version FROM schema_version").integer(0, 0));
}

TEST(PostgresSchema, CreatedOnceAndRefusedWhenNewerThanTheServer) {
    const std::string uri = PostgresCluster::shared().create_database();
    Connection connection(uri);
    const int latest = schema_steps().back().version;
    EXPECT_EQ(migrate(connection), latest);
    EXPECT_EQ(migrate(connection), latest) << "a second start changes nothing";
    EXPECT_EQ(schema_version(connection), latest);

    connection.run("UPDATE schema_version SET version = $1", {param(std::int64_t{latest + 1})});
    try {
        migrate(connection);
        FAIL() << "a newer schema must be refused";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("newer than this server"), std::string::npos)
            << error.what();
    }
}

TEST(PostgresSchema, AnOlderSchemaIsBroughtUpToDateKeepingItsRows) {
    const std::string uri = PostgresCluster::shared().create_database();
    Connection connection(uri);
    ASSERT_EQ(migrate(connection, 1), 1);
    connection.run(
        "INSERT INTO accounts (username, password_hash, created_at, updated_at) "
        "VALUES ('minji', 'hash', 1, 1)");
    // Startups side by side: the lock lets one migrate while the other waits, then finds it done.
    std::vector<std::thread> starts;
    for (int i = 0; i < 3; ++i) {
        starts.emplace_back(
            [&uri] { PostgresAccountStore(std::make_shared<SharedConnection>(uri)); });
    }
    for (auto& start : starts) {
        start.join();
    }
    EXPECT_EQ(schema_version(connection), schema_steps().back().version);
    PostgresAccountStore store(std::make_shared<SharedConnection>(uri));
    EXPECT_TRUE(store.find_by_username("MINJI").has_value());
}

TEST(PostgresSchema, AFailedStepLeavesTheDatabaseAsItWas) {
    const std::string uri = PostgresCluster::shared().create_database();
    Connection connection(uri);
    // A table in the way of the first step makes it fail halfway through.
    connection.run_script("CREATE TABLE table_snapshot (x INTEGER)");
    EXPECT_THROW(migrate(connection), PgError);
    EXPECT_EQ(
        connection.run("SELECT count(*) FROM pg_tables WHERE tablename = 'accounts'").integer(0, 0),
        0)
        << "nothing of the step is left";
    EXPECT_EQ(connection.run("SELECT count(*) FROM pg_tables WHERE tablename = 'schema_version'")
                  .integer(0, 0),
              0);
}

TEST(PostgresAccountStore, CarriesOnAfterTheDatabaseRestarts) {
    PostgresCluster& cluster = PostgresCluster::shared();
    PostgresAccountStore store(std::make_shared<SharedConnection>(cluster.create_database()));
    store.add({"minji", std::nullopt, "hash", std::nullopt}, 1);

    {
        const ClusterStopped down(cluster);
        EXPECT_THROW(store.find_by_username("minji"), PgError) << "no database, no answer";
    }
    EXPECT_TRUE(store.find_by_username("minji").has_value()) << "reconnected on its own";
    EXPECT_NO_THROW(store.set_disabled("minji", true, 2));
}

// Instances of the shared table, each with its own board and log, in this process.
class SharedTableTest : public ::testing::Test {
protected:
    struct Instance {
        table::SnapshotBoard board;
        std::mutex mutex;
        std::vector<std::string> log;
        std::unique_ptr<SharedTable> table;

        std::string shoe() const { return board.current()->shoe_id; }
        int hands() const { return board.current()->hands; }
        bool logged(const std::string& text) {
            std::lock_guard lock(mutex);
            for (const auto& line : log) {
                if (line.find(text) != std::string::npos) {
                    return true;
                }
            }
            return false;
        }
    };

    void SetUp() override {
        // A fresh snapshot row for every test; the accounts do not matter here.
        uri = PostgresCluster::shared().create_database();
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            auto instance = std::make_unique<Instance>();
            Instance& self = *instance;
            instance->table = std::make_unique<SharedTable>(
                SharedTableSettings{.conninfo = uri,
                                    .timing = {.hand_interval = table::Seconds(0.05),
                                               .shoe_break = table::Seconds(0.2),
                                               .start_hands = 10},
                                    .instance = name_of(seed - 1),
                                    .lead_retry = 100ms,
                                    .reconnect_pause = 50ms},
                [seed] { return baccarat::ShuffleRandom::from_seed(seed); }, instance->board,
                [&self](bool, const std::string& line) {
                    std::lock_guard lock(self.mutex);
                    self.log.push_back(line);
                });
            instances.push_back(std::move(instance));
        }
        // The schema, as a server's account store would create it at start.
        PostgresAccountStore(std::make_shared<SharedConnection>(uri));
        // Every snapshot written, kept apart as it was written: the table's own row only ever
        // holds the newest.
        Connection(uri).run_script(R"(
            CREATE TABLE published (seq BIGINT, dealer TEXT, shoe_id TEXT, hands INTEGER,
                                    marks_body TEXT, predictions_body TEXT);
            CREATE FUNCTION note_published() RETURNS trigger LANGUAGE plpgsql AS $$
            BEGIN
                INSERT INTO published VALUES (NEW.seq, NEW.dealer, NEW.shoe_id, NEW.hands,
                                              NEW.marks_body, NEW.predictions_body);
                RETURN NEW;
            END $$;
            CREATE TRIGGER note_published AFTER UPDATE ON table_snapshot
                FOR EACH ROW EXECUTE FUNCTION note_published();)");
    }
    void TearDown() override {
        for (auto& instance : instances) {
            instance->table->stop();
        }
    }

    int dealers() const {
        int count = 0;
        for (const auto& instance : instances) {
            count += instance->table->dealing() ? 1 : 0;
        }
        return count;
    }
    Instance* dealer() const {
        for (const auto& instance : instances) {
            if (instance->table->dealing()) {
                return instance.get();
            }
        }
        return nullptr;
    }
    // Every instance serves a snapshot of the shoe `shoe` with more than `hands` hands.
    bool all_past(const std::string& shoe, int hands) const {
        for (const auto& instance : instances) {
            if (instance->shoe() != shoe || instance->hands() <= hands) {
                return false;
            }
        }
        return true;
    }

    struct Published {
        std::int64_t seq = 0;
        std::string dealer;
        std::string shoe;
        int hands = 0;
        std::string marks_body;
        std::string predictions_body;
    };
    // The snapshots written so far by `dealer` ("instance N"; any when empty), oldest first.
    std::vector<Published> published(const std::string& dealer = {}) const {
        const Result rows = Connection(uri).run(
            "SELECT seq, dealer, shoe_id, hands, marks_body, predictions_body FROM published "
            "WHERE $1 = '' OR dealer = $1 ORDER BY seq",
            {param(dealer)});
        std::vector<Published> found;
        for (int row = 0; row < rows.rows(); ++row) {
            found.push_back({rows.integer(row, 0), rows.text(row, 1), rows.text(row, 2),
                             static_cast<int>(rows.integer(row, 3)), rows.text(row, 4),
                             rows.text(row, 5)});
        }
        return found;
    }
    static std::string name_of(std::size_t index) {
        return "instance " + std::to_string(index + 1);
    }

    std::string uri;
    std::vector<std::unique_ptr<Instance>> instances;
};

TEST_F(SharedTableTest, OneDealsAndTheOthersServeItsSnapshots) {
    instances[0]->table->start();
    EXPECT_TRUE(instances[0]->table->dealing()) << "the first to start takes the lead";
    const std::vector<Published> first = published();
    ASSERT_FALSE(first.empty()) << "a snapshot before start() returns";
    EXPECT_EQ(first.front().dealer, name_of(0));
    EXPECT_EQ(first.front().hands, 10) << "with the head start of a table that opens";
    for (auto& instance : instances) {
        instance->table->start();
        EXPECT_FALSE(instance->shoe().empty()) << "a snapshot before serving";
    }
    EXPECT_EQ(dealers(), 1);

    // Followers only ever move forward: sample them while the dealer deals.
    const std::string shoe = instances[0]->shoe();
    std::atomic<bool> sampling{true};
    std::atomic<int> backwards{0};
    std::thread sampler([&] {
        std::vector<std::int64_t> newest(instances.size(), 0);
        while (sampling) {
            for (std::size_t i = 1; i < instances.size(); ++i) {
                const std::int64_t now = instances[i]->table->newest();
                backwards += now < newest[i] ? 1 : 0;
                newest[i] = now;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_TRUE(eventually([&] { return all_past(shoe, 20); }))
        << "followers see the dealer's hands";
    sampling = false;
    sampler.join();
    EXPECT_EQ(backwards, 0);
    EXPECT_EQ(dealers(), 1);
    // What a follower serves is, byte for byte, what the dealer wrote at that hand.
    std::vector<std::shared_ptr<const table::Snapshot>> served;
    for (const auto& instance : instances) {
        served.push_back(instance->board.current());
    }
    const std::vector<Published> written = published(name_of(0));  // read after: it has them
    for (std::size_t i = 1; i < instances.size(); ++i) {
        const auto& snapshot = served[i];
        const auto same = std::find_if(written.begin(), written.end(), [&](const Published& p) {
            return p.shoe == snapshot->shoe_id && p.hands == snapshot->hands;
        });
        ASSERT_NE(same, written.end()) << name_of(i) << " serves a snapshot nobody wrote";
        EXPECT_EQ(snapshot->marks_body, same->marks_body) << name_of(i);
        EXPECT_EQ(snapshot->predictions_body, same->predictions_body) << name_of(i);
    }
}

TEST_F(SharedTableTest, WhenTheDealerStopsAnotherTakesTheLeadWithANewShoe) {
    for (auto& instance : instances) {
        instance->table->start();
    }
    const std::string old_shoe = instances[0]->shoe();
    instances[0]->table->stop();
    ASSERT_TRUE(eventually([&] { return dealers() == 1; }, 3s)) << "a new dealer within seconds";
    Instance* next = dealer();
    ASSERT_NE(next, instances[0].get());
    EXPECT_TRUE(next->logged("took the lead from a dealer that left; a new shoe begins"));
    EXPECT_TRUE(eventually([&] { return !next->shoe().empty() && next->shoe() != old_shoe; }));
    const std::string new_shoe = next->shoe();
    EXPECT_TRUE(eventually([&] {
        return instances[1]->shoe() == new_shoe && instances[2]->shoe() == new_shoe &&
               instances[1]->hands() > 3 && instances[2]->hands() > 3;
    })) << "hands advance again everywhere";
    const std::size_t next_index = next == instances[1].get() ? 1 : 2;
    const std::vector<Published> from_next = published(name_of(next_index));
    ASSERT_FALSE(from_next.empty());
    EXPECT_EQ(from_next.front().seq, instances[0]->table->newest() + 1)
        << "the new dealer's first snapshot follows the old dealer's last";
    EXPECT_EQ(from_next.front().shoe, new_shoe) << "a new shoe from the new dealer's first hand";
    EXPECT_EQ(from_next.front().hands, 1) << "no head start for the new dealer's shoe";
}

TEST_F(SharedTableTest, ADealerWhoseSessionIsCutStopsAndTheTableGoesOn) {
    for (auto& instance : instances) {
        instance->table->start();
    }
    // The database ends the dealer's session, as when its network breaks.
    PostgresCluster::shared().run_sql(
        "SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' "
        "AND classid = 20290 AND objid = 1 AND granted");
    EXPECT_TRUE(eventually([&] { return instances[0]->logged("stopped dealing"); }));
    ASSERT_TRUE(eventually([&] { return dealers() == 1; }, 5s));
    const std::int64_t after = dealer()->table->newest();
    EXPECT_TRUE(eventually([&] {
        for (const auto& instance : instances) {
            if (instance->table->newest() < after + 5) {
                return false;
            }
        }
        return true;
    })) << "hands advance for every instance";
    EXPECT_EQ(dealers(), 1);
}

TEST_F(SharedTableTest, ServesTheLastSnapshotWhileTheDatabaseIsDownThenCarriesOn) {
    for (auto& instance : instances) {
        instance->table->start();
    }
    ASSERT_TRUE(eventually([&] { return instances[2]->hands() > 12; }));
    std::int64_t frozen = 0;
    {
        const ClusterStopped down(PostgresCluster::shared());
        ASSERT_TRUE(eventually([&] { return dealers() == 0; }))
            << "nobody deals without a database";
        frozen = instances[2]->table->newest();
        EXPECT_FALSE(instances[2]->shoe().empty()) << "the board is not blanked";
    }
    EXPECT_TRUE(eventually([&] {
        return dealers() == 1 && instances[0]->table->newest() > frozen + 3 &&
               instances[1]->table->newest() > frozen + 3 &&
               instances[2]->table->newest() > frozen + 3;
    })) << "reconnected and dealing again";
    EXPECT_TRUE(instances[0]->logged("the database is back"));
}

}  // namespace
}  // namespace obrix::postgres
