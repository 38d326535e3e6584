// Shared mode on a real PostgreSQL cluster: the schema brought up to date on connect, a store
// that outlives a database restart, the one table of several instances (one dealer by the
// lock, the others following its snapshots, a new dealer when it goes, soon even when the
// dealer's machine freezes), and TLS required for a database across a network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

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

// libpq would cut text at a NUL and send what comes before it: such a parameter is refused
// instead, so that no statement ever runs on text other than what it was given.
TEST(PostgresConnection, TextWithANulIsRefusedNotCutShort) {
    Connection connection(PostgresCluster::shared().create_database());
    using namespace std::string_literals;
    EXPECT_THROW(connection.run("SELECT $1::text", {param("minji\0 or more"s)}),
                 std::invalid_argument);
    EXPECT_EQ(connection.run("SELECT $1::text", {param("minji"s)}).text(0, 0), "minji")
        << "the connection serves on";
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

// The kernel's keepalive timer on the database's end of the loopback connection from
// `client_port` to `server_port`: how long until it next looks at the connection, or none while
// no keepalive timer runs (another timer, or no such connection).
std::optional<std::chrono::milliseconds> keepalive_timer(unsigned short server_port,
                                                         unsigned short client_port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);                              // the column names
    const auto port_of = [](const std::string& endpoint) {  // "0100007F:1538"
        return std::stoul(endpoint.substr(endpoint.find(':') + 1), nullptr, 16);
    };
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer;
        fields >> slot >> local >> remote >> state >> queues >> timer;  // timer: "02:000003E8"
        if (port_of(local) != server_port || port_of(remote) != client_port) {
            continue;
        }
        if (timer.substr(0, 2) != "02") {
            return std::nullopt;
        }
        const auto ticks = std::stoul(timer.substr(3), nullptr, 16);
        return std::chrono::milliseconds(ticks * 1000 / ::sysconf(_SC_CLK_TCK));
    }
    return std::nullopt;
}

// A dealer whose machine freezes (power lost, a hung host) sends nothing more, not even a
// reset, so the database must notice by itself to free the lead. The dealer's session has the
// database look at a quiet connection within 10 s, then probe it 4 times 5 s apart: the lock
// goes within about 30 s, not the kernel's default two hours and more.
TEST_F(SharedTableTest, TheDatabaseProbesTheDealerSoAFrozenOneLosesTheLeadWithinThirtySeconds) {
    instances[0]->table->start();
    ASSERT_TRUE(instances[0]->table->dealing());
    Connection look(uri);
    const Result dealer = look.run(
        "SELECT a.client_port FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.locktype = 'advisory' AND l.classid = 20290 AND l.objid = 1 AND l.granted");
    ASSERT_EQ(dealer.rows(), 1);
    const auto client_port = static_cast<unsigned short>(dealer.integer(0, 0));
    std::optional<std::chrono::milliseconds> next_look;
    EXPECT_TRUE(eventually([&] {
        next_look = keepalive_timer(PostgresCluster::shared().port(), client_port);
        return next_look.has_value();
    })) << "the database's end of the dealer's connection runs a keepalive timer";
    ASSERT_TRUE(next_look.has_value());
    EXPECT_LE(*next_look, 10100ms) << "the database looks at a quiet dealer within 10 s";

    // Every session of ours asks for the same; this one shows the rest of it.
    const auto setting = [&](const char* name) {
        return look.run("SELECT setting FROM pg_settings WHERE name = $1", {param(name)})
            .integer(0, 0);
    };
    EXPECT_EQ(setting("tcp_keepalives_idle"), 10);
    const std::int64_t probing =
        setting("tcp_keepalives_count") * setting("tcp_keepalives_interval");
    EXPECT_EQ(10 + probing, 30) << "seconds from the last word to the lock's release";
    EXPECT_EQ(setting("tcp_user_timeout"), 30000) << "ms an unacknowledged answer may wait";
}

// Which databases get TLS with the server's certificate checked, unless told otherwise.
TEST(PostgresConnection, AHostAcrossANetworkGetsVerifiedTlsByDefault) {
    struct Case {
        const char* conninfo;
        std::map<std::string, std::string> env;
        bool verified;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"postgresql://obrix@db.internal/obrix", {}, true},
             {"postgresql://obrix@192.0.2.10:5432/obrix", {}, true},
             {"postgresql://obrix@[2001:db8::5]/obrix", {}, true},
             {"postgresql://obrix@10.0.0.7/obrix", {}, true},  // a private network is a network
             {"postgresql://obrix@127.0.0.1:5432/obrix", {}, false},
             {"postgresql://obrix@127.3.4.5/obrix", {}, false},
             {"postgresql://obrix@[::1]/obrix", {}, false},
             {"postgresql://obrix@localhost/obrix", {}, false},
             {"postgresql://obrix@LocalHost/obrix", {}, false},
             {"postgresql:///obrix", {}, false},  // the default socket
             {"postgresql:///obrix?host=/run/postgresql", {}, false},
             {"postgresql://%2Frun%2Fpostgresql/obrix", {}, false},
             {"host=/run/postgresql dbname=obrix", {}, false},
             {"host=db.internal dbname=obrix", {}, true},
             // One host across the network among several is enough.
             {"postgresql://obrix@localhost,db.internal/obrix", {}, true},
             // The address, when given, is where the connection goes.
             {"postgresql://obrix@db.internal/obrix?hostaddr=127.0.0.1", {}, false},
             {"postgresql://obrix@localhost/obrix?hostaddr=192.0.2.10", {}, true},
             // Said otherwise on purpose, in the URI or in libpq's environment.
             {"postgresql://obrix@db.internal/obrix?sslmode=disable", {}, false},
             {"postgresql://obrix@db.internal/obrix?sslmode=require", {}, false},
             {"postgresql://obrix@db.internal/obrix", {{"PGSSLMODE", "prefer"}}, false},
             // Without a host in the URI, libpq takes PGHOST.
             {"postgresql:///obrix", {{"PGHOST", "db.internal"}}, true},
             {"postgresql:///obrix", {{"PGHOST", "/run/postgresql"}}, false},
             {"postgresql://obrix@127.0.0.1/obrix", {{"PGHOST", "db.internal"}}, false},
             {"postgresql://obrix@db.internal:notaport/obrix?nonsense=1", {}, false},  // libpq says
         }) {
        const Environment env = [&c](const std::string& name) -> std::optional<std::string> {
            const auto found = c.env.find(name);
            return found == c.env.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(default_sslmode(c.conninfo, env),
                  c.verified ? std::optional<std::string>("verify-full") : std::nullopt)
            << c.conninfo;
    }
}

// One connection's opening as a PostgreSQL server hears it: a fake on the IPv4 `address` that
// answers a request for TLS with "no" and notes whether the client then goes on in plain text.
class OpeningListener {
public:
    explicit OpeningListener(const std::string& address) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        socklen_t size = sizeof where;
        if (::inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&where), size) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
            throw std::runtime_error("cannot listen on " + address);
        }
        port = ntohs(where.sin_port);
        thread_ = std::thread([this] { hear_one(); });
    }
    ~OpeningListener() {
        join();
        ::close(fd_);
    }
    void join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    unsigned short port = 0;
    bool asked_for_tls = false;
    bool went_on_in_plain_text = false;

private:
    // Reads `size` bytes within 5 s; false if they did not come.
    static bool read_exactly(int fd, unsigned char* into, std::size_t size) {
        for (std::size_t got = 0; got < size;) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 5000) <= 0) {
                return false;
            }
            const ssize_t read = ::recv(fd, into + got, size - got, 0);
            if (read <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(read);
        }
        return true;
    }

    void hear_one() {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 10000) <= 0) {
            return;
        }
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // Every opening starts with a length and a code: 8 and 80877103 ask for TLS.
        unsigned char opening[8];
        constexpr unsigned char kTlsRequest[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
        if (read_exactly(client, opening, sizeof opening) &&
            std::memcmp(opening, kTlsRequest, sizeof opening) == 0) {
            asked_for_tls = true;
            const char no = 'N';
            ::send(client, &no, 1, MSG_NOSIGNAL);
            went_on_in_plain_text = read_exactly(client, opening, sizeof opening);
        }
        ::close(client);
    }

    int fd_ = -1;
    std::thread thread_;
};

// An address of this machine that is not loopback, as a database across a network would have.
std::optional<std::string> network_address() {
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    for (const ifaddrs* one = all; one != nullptr && !found; one = one->ifa_next) {
        if (one->ifa_addr == nullptr || one->ifa_addr->sa_family != AF_INET ||
            (one->ifa_flags & IFF_UP) == 0 || (one->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(one->ifa_addr)->sin_addr, text,
                    sizeof text);
        found = text;
    }
    ::freeifaddrs(all);
    return found;
}

// Told "no TLS here", a connection across a network gives up instead of sending the password
// and everything else in plain text; on loopback, or when the URI allows it, it goes on.
TEST(PostgresConnection, AcrossANetworkNoTlsMeansNoConnection) {
    const auto address = network_address();
    if (!address) {
        GTEST_SKIP() << "this machine has no network address besides loopback";
    }
    struct Case {
        std::string host;
        std::string query;
        bool goes_on;
    };
    for (const Case& c : {Case{*address, "", false}, Case{*address, "?sslmode=prefer", true},
                          Case{"127.0.0.1", "", true}}) {
        SCOPED_TRACE(c.host + c.query);
        OpeningListener server(c.host);
        const std::string uri =
            "postgresql://obrix@" + c.host + ":" + std::to_string(server.port) + "/obrix" + c.query;
        try {
            Connection connection(uri);
            ADD_FAILURE() << "connected to a fake";
        } catch (const PgError& error) {
            if (!c.goes_on) {
                EXPECT_NE(std::string(error.what()).find("SSL was required"), std::string::npos)
                    << error.what();
            }
        }
        server.join();
        EXPECT_TRUE(server.asked_for_tls);
        EXPECT_EQ(server.went_on_in_plain_text, c.goes_on);
    }
}

}  // namespace
}  // namespace obrix::postgres
