// What an operator sees of a running obrix-server: the metrics page after real traffic, as
// promtool reads it; health and readiness on the listeners that should have them and on no
// other; and systemd's notifications: ready once serving, a watchdog beat that stops while
// the process is stopped, and stopping on SIGTERM.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "accounts_test_support.hpp"
#include "http_test_client.hpp"
#include "metrics_text.hpp"
#include "process_support.hpp"

namespace obrix {
namespace {

using namespace std::chrono_literals;
using testing::sample_value;

// The API key that `serve` is started with; the data listener answers 200 to requests carrying it
// and 401 to requests with any other key.
const std::string kKey = "operations_test_key";
const std::map<std::string, std::string> kJson = {{"Content-Type", "application/json"}};

// Builds the JSON that /api/login takes, e.g. {"password":"demo password 1","username":"demo"},
// since nlohmann::json orders its keys.
std::string sign_in_body(const std::string& user, const std::string& password) {
    return nlohmann::json{{"username", user}, {"password", password}}.dump();
}

// All ports stay 0 when `ports_of` finds no listening line, so any later connection in that test
// goes to port 0 and fails.
struct Ports {
    unsigned short login = 0, data = 0, metrics = 0;
};

class OperationsTest : public ::testing::Test {
protected:
    // The extra variables come first, then HOME set to the test's own temporary folder and a fixed
    // PATH.
    std::vector<std::string> env(std::vector<std::string> more = {}) const {
        more.insert(more.end(), {"HOME=" + folder.path().string(), "PATH=/usr/bin:/bin"});
        return more;
    }
    // Runs the server's `user` command on this test's database, e.g. user({"disable", "gone"})
    // runs `<server> user disable gone --db <folder>/accounts.db`, with `input` as its stdin.
    testing::Finished user(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {OBRIX_SERVER_EXE, "user"});
        args.insert(args.end(), {"--db", db.string()});
        return testing::run(args, input, env());
    }
    // `serve` on free loopback ports, the metrics listener included, a hand every 0.1 s.
    std::unique_ptr<testing::ChildProcess> serve(std::vector<std::string> more_env = {}) {
        // Port 0 lets the kernel choose each listener's port, and `ports_of` reads the chosen ones
        // back; --start-hands 6 is why the metrics test expects at least six hands dealt.
        return std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{
                OBRIX_SERVER_EXE, "serve", "--db", db.string(), "--login-listen", "127.0.0.1:0",
                "--data-listen", "127.0.0.1:0", "--metrics-listen", "127.0.0.1:0", "--api-key",
                kKey, "--hand-interval", "0.1", "--seed", "5", "--start-hands", "6"},
            env(std::move(more_env)));
    }
    static Ports ports_of(testing::ChildProcess& server) {
        // Takes the server's first output line, so call it right after starting the server and
        // before anything else reads lines.
        const std::string line = server.read_line();
        std::smatch found;
        if (!std::regex_search(line, found,
                               std::regex(R"(login http://127\.0\.0\.1:(\d+), data )"
                                          R"(http://127\.0\.0\.1:(\d+), metrics )"
                                          R"(http://127\.0\.0\.1:(\d+) )"))) {
            ADD_FAILURE() << "no listening line: " << line;
            return {};
        }
        // Converts capture group 1, 2 or 3 to a port number.
        const auto port = [&](int i) { return static_cast<unsigned short>(std::stoi(found[i])); };
        return {port(1), port(2), port(3)};
    }

    testing::TemporaryFolder folder;
    std::filesystem::path db = folder / "accounts.db";
};

// promtool's verdict on a page: its exit status and what it said.
testing::Finished promtool_check(const std::string& page) {
    // The page goes to promtool on stdin.
    return testing::run({"/usr/bin/promtool", "check", "metrics"}, page, {"PATH=/usr/bin:/bin"});
}

TEST_F(OperationsTest, TheMetricsPageCountsWhatHappenedAndPromtoolAcceptsIt) {
    // Two accounts, and the second is then disabled, so its correct password gets 403 rather than
    // 200.
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, "demo password 1\n").status, 0);
    ASSERT_EQ(user({"add", "gone", "--password-stdin"}, "gone password 1\n").status, 0);
    ASSERT_EQ(user({"disable", "gone"}).status, 0);
    const auto server = serve();
    const Ports ports = ports_of(*server);

    {
        testing::HttpConnection login(ports.login);
        const auto sign_in = [&](const std::string& name, const std::string& password) {
            return login.send("POST", "/api/login", kJson, sign_in_body(name, password)).status;
        };
        // One accepted sign-in, five refused, then a sixth attempt blocked even with the right
        // password: 7 answers in the 4xx range (5×401, 429, 403) and 8 timed requests on
        // /api/login.
        EXPECT_EQ(sign_in("demo", "demo password 1"), 200u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(sign_in("demo", "a wrong guess"), 401u);
        }
        EXPECT_EQ(sign_in("demo", "demo password 1"), 429u) << "blocked from this address";
        EXPECT_EQ(sign_in("gone", "gone password 1"), 403u);
        // This 404 is for another route, so it is not counted among the seven /api/login 4xx
        // answers.
        EXPECT_EQ(login.send("GET", "/metrics").status, 404u) << "not on the login listener";
    }
    {
        testing::HttpConnection data(ports.data);
        // Three accepted requests and one refused one make the 2xx count of 3 and the 4xx count of
        // 1 checked below.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(data.send("GET", "/api/svgdata", {{"X-API-Key", kKey}}).status, 200u);
        }
        EXPECT_EQ(data.send("GET", "/api/svgdata", {{"X-API-Key", "wrong"}}).status, 401u);
        EXPECT_EQ(data.send("GET", "/healthz").status, 200u);
        EXPECT_EQ(data.send("GET", "/readyz").body, "ready\n");
        // The last answer from the data listener, and the only 4xx answer on its "other" route;
        // the polling loop below waits until the page shows it.
        EXPECT_EQ(data.send("GET", "/metrics").status, 404u) << "not on the data listener";
    }

    testing::HttpConnection operators(ports.metrics);
    EXPECT_EQ(operators.send("GET", "/healthz").body, "ok\n");
    EXPECT_EQ(operators.send("GET", "/readyz").body, "ready\n");
    EXPECT_EQ(operators.send("GET", "/api/svgdata", {{"X-API-Key", kKey}}).status, 404u)
        << "no data on the metrics listener";
    // The data listener's last answer is counted just after it is written.
    std::string page;
    // The metrics page is fetched again until that count reads 1 or ten seconds pass; after a
    // timeout, the checks below run on the last page fetched.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        const auto answer = operators.send("GET", "/metrics");
        ASSERT_EQ(answer.status, 200u);
        EXPECT_EQ(answer.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
        page = answer.body;
    } while (sample_value(page, R"(obrix_http_requests_total{listener="data",route="other",)"
                                R"(status="4xx"})") != 1.0 &&
             std::chrono::steady_clock::now() < deadline);

    const testing::Finished checked = promtool_check(page);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    // promtool can print lint remarks and still exit 0, so its output must also be empty.
    EXPECT_EQ(checked.out + checked.err, "") << "no lint remarks";

    // A missing series records a failure and gives -1, which also fails the comparison that uses
    // it.
    const auto value = [&](const std::string& series) {
        const auto found = sample_value(page, series);
        EXPECT_TRUE(found.has_value()) << series << " is missing from\n" << page;
        return found.value_or(-1);
    };
    const std::string svgdata =
        R"(obrix_http_requests_total{listener="data",route="/api/svgdata",)";
    EXPECT_EQ(value(svgdata + R"(status="2xx"})"), 3);
    EXPECT_EQ(value(svgdata + R"(status="4xx"})"), 1);
    EXPECT_EQ(
        value(R"(obrix_http_requests_total{listener="login",route="/api/login",status="2xx"})"), 1);
    EXPECT_EQ(
        value(R"(obrix_http_requests_total{listener="login",route="/api/login",status="4xx"})"), 7);
    EXPECT_EQ(
        value(R"(obrix_http_request_duration_seconds_count{listener="login",route="/api/login"})"),
        8);
    EXPECT_EQ(value(R"(obrix_sign_ins_total{outcome="accepted"})"), 1);
    EXPECT_EQ(value(R"(obrix_sign_ins_total{outcome="refused"})"), 5);
    EXPECT_EQ(value(R"(obrix_sign_ins_total{outcome="blocked"})"), 1);
    EXPECT_EQ(value(R"(obrix_sign_ins_total{outcome="inactive"})"), 1);
    EXPECT_EQ(value(R"(obrix_sign_in_blocks_started_total{scope="account_from_address"})"), 1);
    EXPECT_GE(value("obrix_table_hands_dealt_total"), 6) << "the six the table opened with";
    EXPECT_GE(value("obrix_table_shoes_started_total"), 1);
    EXPECT_EQ(value("obrix_table_dealer"), 1);
    EXPECT_EQ(value("obrix_ready"), 1);
    EXPECT_LT(value("obrix_table_snapshot_age_seconds"), 5);
    // Only `operators` is still open: the login and data connections were closed when their blocks
    // ended.
    EXPECT_EQ(value(R"(obrix_http_connections_open{listener="metrics"})"), 1);
    EXPECT_EQ(value("obrix_password_checks_queued"), 0);
    EXPECT_GT(value("process_resident_memory_bytes"), 1e6);
    EXPECT_GT(value("process_open_fds"), 5);
    EXPECT_GT(value("process_cpu_seconds_total"), 0);
    // This server keeps its accounts in a local file given by --db, so it exports no database
    // reachability series.
    EXPECT_EQ(page.find("obrix_database_reachable"), std::string::npos) << "no shared database";
    std::cout << "metrics page: " << page.size() << " bytes, "
              << std::count(page.begin(), page.end(), '\n') << " lines" << std::endl;

    // SIGTERM is the normal way to stop, and it must give exit status 0.
    server->signal(SIGTERM);
    EXPECT_EQ(server->wait().status, 0);
}

TEST_F(OperationsTest, WithoutMetricsListenThereIsNoMetricsListener) {
    // Started like `serve()` but without --metrics-listen, so the listening line should name no
    // metrics address.
    testing::ChildProcess server({OBRIX_SERVER_EXE, "serve", "--db", db.string(), "--login-listen",
                                  "127.0.0.1:0", "--data-listen", "127.0.0.1:0"},
                                 env());
    const std::string line = server.read_line();
    EXPECT_NE(line.find("data http://127.0.0.1:"), std::string::npos) << line;
    EXPECT_EQ(line.find("metrics"), std::string::npos) << line;
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait().status, 0);
}

// A Unix datagram socket standing in for systemd's notification socket.
class NotifySocket {
public:
    // Binding creates the socket file at `path`, so it must be bound before the server starts or
    // early notifications are lost; a path longer than sun_path is cut short by snprintf.
    explicit NotifySocket(const std::filesystem::path& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot bind " + path.string());
        }
    }
    ~NotifySocket() { ::close(fd_); }

    // The next message within `wait`, if one comes.
    std::optional<std::string> next(std::chrono::milliseconds wait) {
        pollfd ready{fd_, POLLIN, 0};
        // Waits at most `wait` ms; a timeout or a poll error both give no message.
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) {
            return std::nullopt;
        }
        // A datagram socket returns one whole message per recv; a message longer than the buffer
        // is cut to 4096 bytes.
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        return got < 0 ? std::nullopt : std::optional(std::string(buffer, got));
    }
    // Messages until one starts with `prefix`, within `wait`; that one, or none.
    std::optional<std::string> until(const std::string& prefix, std::chrono::milliseconds wait) {
        // Messages that do not start with the prefix are dropped, so an earlier READY or watchdog
        // message cannot hide a later STOPPING=1.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            auto message = next(left);
            // rfind at position 0 matches only at the start, making this a starts-with test.
            if (message && message->rfind(prefix, 0) == 0) {
                return message;
            }
        }
    }
    // How many watchdog beats come within `window`.
    int beats_within(std::chrono::milliseconds window) {
        // Always waits out the whole window; messages other than an exact "WATCHDOG=1" are read
        // and ignored.
        const auto deadline = std::chrono::steady_clock::now() + window;
        int beats = 0;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return beats;
            }
            if (const auto message = next(left); message && *message == "WATCHDOG=1") {
                ++beats;
            }
        }
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

TEST_F(OperationsTest, SystemdHearsReadyThenWatchdogBeatsThatStopWithTheProcess) {
    // Bound before `serve` so that READY=1 is not sent to a socket that does not exist yet.
    NotifySocket systemd(folder / "notify.sock");
    // A beat every 0.1 s for a WatchdogSec of 0.4 s.
    const auto server =
        serve({"NOTIFY_SOCKET=" + (folder / "notify.sock").string(), "WATCHDOG_USEC=400000"});
    const Ports ports = ports_of(*server);
    const auto ready = systemd.until("READY=1", 10s);
    ASSERT_TRUE(ready.has_value());
    // READY=1 and STATUS arrive together in one datagram, so the status must already name the
    // login listener.
    EXPECT_NE(ready->find("STATUS=listening: login http://127.0.0.1:"), std::string::npos)
        << *ready;
    // Ready means serving, with a snapshot made.
    testing::HttpConnection data(ports.data);
    EXPECT_EQ(data.send("GET", "/readyz").status, 200u);

    // With a beat every 0.1 s, a one-second window should hold about ten beats; five leaves room
    // for scheduling delays.
    EXPECT_GE(systemd.beats_within(1s), 5) << "about ten beats a second";
    server->signal(SIGSTOP);
    // Drains beats that were sent or in flight before SIGSTOP took effect; their number is not
    // checked.
    systemd.beats_within(150ms);  // beats sent just before the stop
    EXPECT_EQ(systemd.beats_within(1s), 0) << "a stopped process sends no beat";
    server->signal(SIGCONT);
    EXPECT_GE(systemd.beats_within(1s), 5) << "the beats come back with the process";

    server->signal(SIGTERM);
    const auto stopping = systemd.until("STOPPING=1", 10s);
    ASSERT_TRUE(stopping.has_value());
    EXPECT_NE(stopping->find("STATUS=stopping on SIGTERM"), std::string::npos) << *stopping;
    const testing::Finished finished = server->wait();
    EXPECT_EQ(finished.status, 0);
    // The server reports on stderr the beat interval it chose for WATCHDOG_USEC=400000, a 0.4 s
    // watchdog.
    EXPECT_NE(finished.err.find("systemd watchdog: a beat every 0.1 s"), std::string::npos)
        << finished.err;
}

}  // namespace
}  // namespace obrix
