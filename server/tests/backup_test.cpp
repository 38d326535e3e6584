// Backups as an operator makes them and brings them back: `obrix-server backup` while the
// server runs and accounts are being added and passwords changed, the copy checked with
// `user list` and restored as the README says; the copies it refuses to make; and the
// PostgreSQL equivalent, pg_dump and pg_restore, followed once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "accounts/password_hasher.hpp"
#include "accounts/sqlite_account_store.hpp"
#include "accounts_test_support.hpp"
#include "http_test_client.hpp"
#include "postgres_cluster.hpp"
#include "process_support.hpp"

namespace obrix {
namespace {

using namespace std::chrono_literals;
using Accounts = std::map<std::string, std::string>;  // name -> password hash

// HOME points into the test's own folder and PATH holds only system directories, so each run sees
// none of the user's setup; every child gets the same token secret.
std::vector<std::string> base_env(const testing::TemporaryFolder& folder) {
    return {"HOME=" + folder.path().string(), "PATH=/usr/bin:/bin",
            "OBRIX_TOKEN_SECRET=one secret for every test server, 32 bytes or more"};
}

// Runs the server executable with `args`, feeding `input` to standard input, and returns its exit
// status and output.
testing::Finished obrix(std::vector<std::string> args, const testing::TemporaryFolder& folder,
                        const std::string& input = "") {
    args.insert(args.begin(), OBRIX_SERVER_EXE);
    return testing::run(args, input, base_env(folder));
}

// Every account of a SQLite database as stored, read without the server's code.
Accounts stored_accounts(const std::filesystem::path& file) {
    // Opened read-only, so a missing file gives an empty map instead of being created.
    sqlite3* db = nullptr;
    Accounts accounts;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT username, password_hash FROM accounts", -1, &rows, nullptr);
        // The null check covers a failed prepare, which leaves `rows` null and yields no accounts.
        while (rows != nullptr && sqlite3_step(rows) == SQLITE_ROW) {
            accounts[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
                reinterpret_cast<const char*>(sqlite3_column_text(rows, 1));
        }
        sqlite3_finalize(rows);
    }
    // Closed even when the open failed, since SQLite may still hand back a handle then.
    sqlite3_close(db);
    return accounts;
}

// `serve` on free loopback ports; its ports from the listening line.
struct Server {
    std::unique_ptr<testing::ChildProcess> process;
    // Zero until serve() reads the real port from the server's first line.
    unsigned short login = 0;
};
Server serve(const std::string& database, const testing::TemporaryFolder& folder) {
    Server server;
    // Port 0 on both listeners lets the system pick free ports, so tests running side by side do
    // not collide.
    server.process = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{OBRIX_SERVER_EXE, "serve", "--db", database, "--login-listen",
                                 "127.0.0.1:0", "--data-listen", "127.0.0.1:0"},
        base_env(folder));
    // Blocks for the server's first output line, which names the login address once it listens.
    const std::string line = server.process->read_line();
    std::smatch port;
    if (!std::regex_search(line, port, std::regex(R"(login http://127\.0\.0\.1:(\d+))"))) {
        // On an unexpected line, waits for the process to end and adds its error output to the
        // message.
        throw std::runtime_error("the server did not start: " + line + server.process->wait().err);
    }
    server.login = static_cast<unsigned short>(std::stoi(port[1]));
    return server;
}

// Returns the HTTP status of one login attempt; the tests expect 200 for a match and 401
// otherwise.
unsigned sign_in(unsigned short port, const std::string& name, const std::string& password) {
    testing::HttpConnection connection(port);
    return connection
        .send("POST", "/api/login", {{"Content-Type", "application/json"}},
              nlohmann::json{{"username", name}, {"password", password}}.dump())
        .status;
}

// Adds accounts and changes passwords on its own thread, noting each change once committed.
class Writer {
public:
    Writer(const std::filesystem::path& db, std::string hash_a, std::string hash_b)
        : store_(db), hash_a_(std::move(hash_a)), hash_b_(std::move(hash_b)) {
        // Started in the body, after store_ and both hashes are set, so run() never sees them
        // half-built.
        thread_ = std::thread([this] { run(); });
    }
    // Stopping in the destructor joins the thread even when an ASSERT leaves the test early.
    ~Writer() { stop(); }
    void stop() {
        running_ = false;
        // joinable() makes a second stop(), as from the destructor after an explicit call, do
        // nothing.
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    std::size_t committed() const { return committed_.load(); }

    // The accounts after the first `changes` changes: change i adds user<n> with hash A, or,
    // every third change, gives an earlier user hash B.
    Accounts after(std::size_t changes) const {
        Accounts accounts;
        std::size_t added = 0;
        // Worked example for 6 changes: user0 A, user1 A, user0 B, user2 A, user3 A, user1 B; this
        // replay must stay in step with run().
        for (std::size_t i = 0; i < changes; ++i) {
            if (i % 3 == 2) {
                accounts["user" + std::to_string(i / 3)] = hash_b_;
            } else {
                accounts["user" + std::to_string(added++)] = hash_a_;
            }
        }
        return accounts;
    }

private:
    void run() {
        std::size_t added = 0;
        for (std::size_t i = 0; running_; ++i) {
            if (i % 3 == 2) {
                store_.set_password_hash("user" + std::to_string(i / 3), hash_b_, 1);
            } else {
                store_.add({"user" + std::to_string(added++), std::nullopt, hash_a_, std::nullopt},
                           1);
            }
            // Raised only after the store call returns, so every counted change is already
            // committed.
            committed_ = i + 1;
        }
    }

    accounts::SqliteAccountStore store_;
    const std::string hash_a_, hash_b_;
    std::atomic<bool> running_{true};
    std::atomic<std::size_t> committed_{0};
    std::thread thread_;
};

TEST(Backup, ACopyMadeWhileAccountsChangeHoldsEveryChangeBeforeItAndRestores) {
    testing::TemporaryFolder folder;
    const auto db = folder / "accounts.db";
    const auto copy = folder / "backups" / "accounts-copy.db";
    const std::string password_a = "first password 1", password_b = "second password 2";
    const std::string hash_a = accounts::hash_password(password_a, accounts::HashCost::minimal());
    const std::string hash_b = accounts::hash_password(password_b, accounts::HashCost::minimal());

    Server server = serve(db.string(), folder);
    Writer writer(db, hash_a, hash_b);
    // Lets 300 changes land first, so the copy is taken while writing goes on.
    while (writer.committed() < 300) {
        std::this_thread::yield();
    }
    // The copy must match a state between the counts read just before and just after the backup
    // command.
    const std::size_t before = writer.committed();
    const auto began = std::chrono::steady_clock::now();
    const testing::Finished made =
        obrix({"backup", "--db", db.string(), "--to", copy.string()}, folder);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::size_t after = writer.committed();
    writer.stop();
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("backed up " + db.string() + " to " + copy.string() + ": "),
              std::string::npos)
        << made.out;

    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0);
    // The copy holds password hashes, so only its owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copy.parent_path()), {}), 1)
        << "nothing but the copy beside it";

    // The copy is the database as it stood after some change made while it was taken.
    const Accounts copied = stored_accounts(copy);
    std::optional<std::size_t> state;
    // Tries each count in order and keeps the first whose replayed accounts equal the copy.
    for (std::size_t changes = before; changes <= after && !state; ++changes) {
        if (writer.after(changes) == copied) {
            state = changes;
        }
    }
    ASSERT_TRUE(state.has_value()) << copied.size() << " accounts in the copy match no state from "
                                   << before << " to " << after << " changes";
    std::cout << "backup while writing: " << made.out << "  the process took " << took << " s; "
              << before << " changes committed before it began, " << after - before
              << " while it ran; the copy holds the first " << *state << std::endl;

    // The restore, as the README gives it: stop the server, check the copy, put it in place
    // with the old database's write-ahead files gone, start again.
    server.process->signal(SIGTERM);
    // SIGTERM must end the server with status 0, the clean stop the restore steps rely on.
    ASSERT_EQ(server.process->wait().status, 0);
    const testing::Finished listed = obrix({"user", "list", "--db", copy.string()}, folder);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("user0 "), std::string::npos) << listed.out;
    // install copies the file and sets mode 600 in one step, as an operator would.
    ASSERT_EQ(testing::run({"/usr/bin/install", "-m", "600", copy.string(), db.string()}, "",
                           base_env(folder))
                  .status,
              0);
    // Left in place, the old write-ahead log could be applied by SQLite on top of the restored
    // file.
    std::filesystem::remove(db.string() + "-wal");
    std::filesystem::remove(db.string() + "-shm");
    server = serve(db.string(), folder);
    // user0 got hash B at change 2, long before the copy, so the new password must work.
    EXPECT_EQ(sign_in(server.login, "user0", password_b), 200u) << "a changed password, restored";
    const std::string last = "user" + std::to_string(copied.size() - 1);  // never changed
    EXPECT_EQ(sign_in(server.login, last, password_a), 200u);
    // The copy has users 0 to size-1, so this name was added only after it was taken.
    const std::string later = "user" + std::to_string(copied.size());
    EXPECT_EQ(sign_in(server.login, later, password_a), 401u) << "made after the copy";
    // Exit status 1 from `user show` means the name is absent from the restored database.
    EXPECT_EQ(obrix({"user", "show", later, "--db", db.string()}, folder).status, 1);
}

TEST(Backup, NeverOverwritesAndNeverWritesWhereOthersCould) {
    testing::TemporaryFolder folder;
    const auto db = folder / "accounts.db";
    ASSERT_EQ(obrix({"user", "add", "demo", "--password-stdin", "--db", db.string()}, folder,
                    "demo password 1\n")
                  .status,
              0);
    // Every permission bit is set on this folder, so any user could replace a file in it.
    std::filesystem::create_directory(folder / "open");
    std::filesystem::permissions(folder / "open", std::filesystem::perms::all);
    std::ofstream(folder / "existing.db") << "keep me";
    // A dangling link: the backup must still treat the path as taken and must not create the file
    // it points to.
    std::filesystem::create_symlink(folder / "elsewhere.db", folder / "link.db");

    const struct {
        const char* name;
        std::filesystem::path to;
        const char* says;
    } refused[] = {
        {"an existing file", folder / "existing.db", "exists already"},
        {"a symbolic link, even to nothing", folder / "link.db", "exists already"},
        {"a folder others may write", folder / "open" / "copy.db", "others may replace"},
    };
    // Each refusal must exit 1 with its reason on standard error.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto made = obrix({"backup", "--db", db.string(), "--to", c.to.string()}, folder);
        EXPECT_EQ(made.status, 1);
        EXPECT_NE(made.err.find(c.says), std::string::npos) << made.err;
    }
    // None of the refused targets changed: the file keeps its text, nothing appeared at the link's
    // target and the open folder stays empty.
    std::ifstream kept(folder / "existing.db");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.db"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "open"));

    // A missing source is refused without an empty database being created at that path.
    const auto missing =
        obrix({"backup", "--db", (folder / "none.db").string(), "--to", (folder / "c.db").string()},
              folder);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no database at"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "none.db")) << "no empty database made";
    EXPECT_FALSE(std::filesystem::exists(folder / "c.db"));
    // Status 2 marks a wrong command line: a missing --to, or a PostgreSQL address, for which the
    // message names pg_dump.
    EXPECT_EQ(obrix({"backup", "--db", db.string()}, folder).status, 2) << "no --to";
    const auto postgres =
        obrix({"backup", "--db", "postgresql://localhost/obrix", "--to", "x.db"}, folder);
    EXPECT_EQ(postgres.status, 2);
    EXPECT_NE(postgres.err.find("pg_dump"), std::string::npos) << postgres.err;

    // A folder that does not exist yet is made private.
    const auto copy = folder / "new" / "deeper" / "copy.db";
    ASSERT_EQ(obrix({"backup", "--db", db.string(), "--to", copy.string()}, folder).status, 0);
    struct stat info {};
    ASSERT_EQ(::stat(copy.parent_path().c_str(), &info), 0);
    // Folders the backup creates get mode 700, owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(obrix({"user", "list", "--db", copy.string()}, folder).out.find("demo"),
              std::string::npos);
}

TEST(Backup, PgDumpAndPgRestoreAsTheReadmeGivesThem) {
    // A throwaway PostgreSQL cluster; each create_database() call gives the address of a further
    // database on it.
    testing::PostgresCluster cluster;
    testing::TemporaryFolder folder;
    const std::string database = cluster.create_database();
    ASSERT_EQ(obrix({"user", "add", "demo", "--password-stdin", "--db", database}, folder,
                    "demo password 1\n")
                  .status,
              0);
    const auto dump = folder / "obrix.dump";
    // The custom format is the one pg_restore reads.
    const auto dumped =
        testing::run({"/usr/bin/pg_dump", "--format=custom", "--file=" + dump.string(), database},
                     "", base_env(folder));
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    const std::string restored = cluster.create_database();  // createdb, on the cluster
    // --no-owner skips ownership commands, and --exit-on-error with --single-transaction makes any
    // failure undo the whole load.
    const auto loaded =
        testing::run({"/usr/bin/pg_restore", "--no-owner", "--exit-on-error",
                      "--single-transaction", "--dbname=" + restored, dump.string()},
                     "", base_env(folder));
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    const auto listed = obrix({"user", "list", "--db", restored}, folder);
    EXPECT_NE(listed.out.find("demo"), std::string::npos) << listed.out << listed.err;
    // The restored database must serve logins, not just list accounts.
    Server server = serve(restored, folder);
    EXPECT_EQ(sign_in(server.login, "demo", "demo password 1"), 200u);
    server.process->signal(SIGTERM);
    EXPECT_EQ(server.process->wait().status, 0);
}

}  // namespace
}  // namespace obrix
