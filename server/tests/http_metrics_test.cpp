// What the HTTP server counts for the metrics page and what it tells health checks: requests
// by route and status class with their latency, refused connections by limit, the heartbeat
// that a stuck event loop withholds, and readiness from the snapshot's age.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "http/endpoints.hpp"
#include "http/health.hpp"
#include "http/http_server.hpp"
#include "http/sign_in_metrics.hpp"
#include "http_test_client.hpp"
#include "metrics_text.hpp"

namespace obrix::http {
namespace {

using namespace std::chrono_literals;
using obrix::testing::HttpConnection;
using obrix::testing::RawConnection;
using obrix::testing::sample_value;

// Calls the condition, then checks the deadline, then sleeps 5 ms, so a condition that turns true
// before the deadline passes is always seen; with the default 10 s that is roughly two thousand
// checks before it returns false.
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

// The one listener is named "data", which is why every series below carries listener="data". No
// port is set, so tests read it back with port(0). The server gets two io threads by default and
// one blocking thread, and RequestCounting::On, which the counting-off test leaves out.
std::unique_ptr<HttpServer> counting_server(Router router, ServerLimits limits = {},
                                            int io_threads = 2) {
    std::vector<ListenerSpec> listeners;
    ListenerSpec spec;
    spec.name = "data";
    spec.address = "127.0.0.1";
    spec.router = std::move(router);
    listeners.push_back(std::move(spec));
    return std::make_unique<HttpServer>(std::move(listeners), limits,
                                        ServerThreads{.io = io_threads, .blocking = 1},
                                        RequestCounting::On);
}

// Each call writes a fresh Exposition, so polling it from eventually sees counts as they change,
// not a page taken once.
std::string page_of(const HttpServer& server) {
    metrics::Exposition out;
    server.write_metrics(out);
    return out.text();
}

// Builds the full series name, e.g. requests("/fine", "2xx") gives
// obrix_http_requests_total{listener="data",route="/fine",status="2xx"}.
std::string requests(const std::string& route, const std::string& status) {
    return R"(obrix_http_requests_total{listener="data",route=")" + route + R"(",status=")" +
           status + R"("})";
}

TEST(RequestMetrics, EveryAnswerIsCountedByRouteAndStatusClassAndTimed) {
    Router router;
    router.add("GET", "/fine", Work::Quick, [](const Request&) { return json_reply(200, "{}"); });
    router.add("GET", "/fails", Work::Quick,
               [](const Request&) -> Reply { throw std::runtime_error("broken"); });
    router.add("GET", "/slow", Work::Blocking, [](const Request&) {
        std::this_thread::sleep_for(30ms);  // the work being timed
        return json_reply(200, "{}");
    });
    const auto server = counting_server(std::move(router));
    server->start();
    {
        // The connection is scoped so it closes before the raw garbage connection opens. While it
        // is open, the page must show exactly one open connection.
        HttpConnection connection(server->port(0));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(connection.send("GET", "/fine").status, 200u);
        }
        // A known path with the wrong method: the 405 is expected under route "/fine", not
        // "other".
        EXPECT_EQ(connection.send("POST", "/fine").status, 405u);
        EXPECT_EQ(connection.send("GET", "/fails").status, 500u);
        // An unrouted path is expected under route "other". Together with the malformed request
        // below, that makes the 2 awaited on "other"/4xx.
        EXPECT_EQ(connection.send("GET", "/nowhere").status, 404u);
        EXPECT_EQ(connection.send("GET", "/slow").status, 200u);
        const std::string page = page_of(*server);
        EXPECT_EQ(sample_value(page, R"(obrix_http_connections_open{listener="data"})"), 1.0)
            << page;
    }
    // A request that is not HTTP at all must get the connection closed. The test then expects it
    // counted as a second 4xx under "other".
    RawConnection garbage(server->port(0));
    garbage.send("NOT HTTP AT ALL\r\n\r\n");
    EXPECT_TRUE(garbage.closed_within(10s));

    // The last answer is counted once it is written; the client may read it a moment before.
    ASSERT_TRUE(eventually([&] {
        // Waiting for 2.0 waits for that last answer to be counted, after which every other count
        // below is settled.
        return sample_value(page_of(*server), requests("other", "4xx")) == 2.0;
    })) << page_of(*server);
    const std::string page = page_of(*server);
    EXPECT_EQ(sample_value(page, requests("/fine", "2xx")), 3.0) << page;
    EXPECT_EQ(sample_value(page, requests("/fine", "4xx")), 1.0) << "405 counts under its path";
    EXPECT_EQ(sample_value(page, requests("/fails", "5xx")), 1.0);
    EXPECT_EQ(sample_value(page, requests("/slow", "2xx")), 1.0);
    EXPECT_EQ(sample_value(page, requests("/fine", "5xx")), 0.0) << "every class is written";
    const std::string fine = R"({listener="data",route="/fine")";
    // Four timed requests on "/fine": the three 200s and the 405, so a refused method is timed
    // too.
    EXPECT_EQ(sample_value(page, "obrix_http_request_duration_seconds_count" + fine + "}"), 4.0);
    const std::string slow = R"({listener="data",route="/slow")";
    // The handler sleeps 30 ms, above the 0.025 s bound. An empty bucket shows the blocking work,
    // not just queueing, is inside the measured time.
    EXPECT_EQ(
        sample_value(page, "obrix_http_request_duration_seconds_bucket" + slow + R"(,le="0.025"})"),
        0.0)
        << "the blocking work's 30 ms are in its time";
    EXPECT_EQ(
        sample_value(page, "obrix_http_request_duration_seconds_bucket" + slow + R"(,le="+Inf"})"),
        1.0);
    // The sum must reach the 30 ms slept.
    EXPECT_GE(*sample_value(page, "obrix_http_request_duration_seconds_sum" + slow + "}"), 0.03);
    // Once /slow has been answered, no blocking work is waiting.
    EXPECT_EQ(sample_value(page, "obrix_password_checks_queued"), 0.0);
}

// Built without the RequestCounting argument: the request series must be absent, yet the
// connections_open gauge still reads 1.
TEST(RequestMetrics, WithCountingOffNothingIsCountedButTheGaugesStay) {
    Router router;
    router.add("GET", "/fine", Work::Quick, [](const Request&) { return json_reply(200, "{}"); });
    std::vector<ListenerSpec> listeners(1);
    listeners[0].name = "data";
    listeners[0].address = "127.0.0.1";
    listeners[0].router = std::move(router);
    HttpServer server(std::move(listeners), ServerLimits{}, ServerThreads{.io = 1, .blocking = 1});
    server.start();
    HttpConnection connection(server.port(0));
    EXPECT_EQ(connection.send("GET", "/fine").status, 200u);
    const std::string page = page_of(server);
    EXPECT_EQ(page.find("obrix_http_requests_total"), std::string::npos) << page;
    EXPECT_EQ(sample_value(page, R"(obrix_http_connections_open{listener="data"})"), 1.0);
}

TEST(RequestMetrics, RefusedConnectionsAreCountedByTheLimitTheyMet) {
    Router router;
    router.add("GET", "/fine", Work::Quick, [](const Request&) { return json_reply(200, "{}"); });
    // Ten connections in all, two per source address. Both limits are exercised below and counted
    // by label.
    const auto server = counting_server(std::move(router),
                                        {.max_connections = 10, .max_connections_per_address = 2});
    server->start();
    // A refusal is a connection the server closes without sending a single byte.
    const auto refused = [&](const std::string& source) {
        RawConnection connection(server->port(0), source);
        connection.send("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n");
        return connection.closed_within(10s) && connection.received.empty();
    };
    std::vector<std::unique_ptr<HttpConnection>> open;
    for (int i = 0; i < 2; ++i) {
        open.push_back(std::make_unique<HttpConnection>(server->port(0), "127.0.0.2"));
        ASSERT_EQ(open.back()->send("GET", "/fine").status, 200u);
    }
    EXPECT_TRUE(refused("127.0.0.2"));
    EXPECT_TRUE(refused("127.0.0.2"));
    for (int i = 3; open.size() < 10; ++i) {
        open.push_back(
            std::make_unique<HttpConnection>(server->port(0), "127.0.0." + std::to_string(i)));
        ASSERT_EQ(open.back()->send("GET", "/fine").status, 200u);
    }
    EXPECT_TRUE(refused("127.0.0.99"));
    const std::string page = page_of(*server);
    EXPECT_EQ(
        sample_value(
            page, R"(obrix_http_connections_refused_total{listener="data",limit="per_address"})"),
        2.0)
        << page;
    EXPECT_EQ(sample_value(
                  page, R"(obrix_http_connections_refused_total{listener="data",limit="total"})"),
              1.0);
    EXPECT_EQ(sample_value(page, R"(obrix_http_connections_open{listener="data"})"), 10.0);
}

// With one thread for blocking work, held by a request, the requests behind it show as queued
// (the sign-ins waiting for a password check), and the gauge falls back once they are served.
TEST(RequestMetrics, RequestsWaitingForTheBlockingPoolShowAsQueued) {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool release = false;
    Router router;
    // The handler counts its start, then holds its blocking thread until release. With one
    // blocking thread, the others cannot start.
    router.add("GET", "/check", Work::Blocking, [&](const Request&) {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return json_reply(200, "{}");
    });
    const auto server = counting_server(std::move(router));  // one blocking thread
    server->start();
    const auto queued = [&] {
        return sample_value(page_of(*server), "obrix_password_checks_queued");
    };
    EXPECT_EQ(queued(), 0.0);

    constexpr int kRequests = 4;
    std::vector<std::thread> clients;
    std::atomic<int> answered_ok{0};
    // Each client runs on its own thread and connection, since each send blocks until its handler
    // is released.
    for (int i = 0; i < kRequests; ++i) {
        clients.emplace_back([&] {
            try {
                HttpConnection connection(server->port(0));
                if (connection.send("GET", "/check").status == 200u) {
                    ++answered_ok;
                }
            } catch (const std::exception& error) {
                ADD_FAILURE() << "a request failed: " << error.what();
            }
        });
    }
    // Four requests and one thread: one runs, three are expected queued.
    EXPECT_TRUE(eventually([&] { return queued() == kRequests - 1.0; }))
        << "one request holds the only thread, the others wait: " << page_of(*server);
    {
        std::lock_guard lock(mutex);
        // Read under the mutex, so the count cannot change while it is checked.
        EXPECT_EQ(started, 1) << "only one ran";
        // Setting release under the lock before notify_all lets the held handler wake. Handlers
        // that start afterwards pass the wait at once.
        release = true;
    }
    changed.notify_all();
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(answered_ok, kRequests);
    // The gauge may lag the answers, so it is polled back to zero rather than read once.
    EXPECT_TRUE(eventually([&] { return queued() == 0.0; })) << page_of(*server);
}

// The beat comes from the event loops themselves: while one of them is stuck in a handler, no
// beat; once it is free again, the beats come back.
TEST(ServerHeartbeat, AStuckEventLoopWithholdsTheBeat) {
    std::mutex mutex;
    std::condition_variable changed;
    bool stuck = false, release = false;
    Router router;
    // A Quick handler runs on the event loop itself, so blocking here stalls that loop, which is
    // what the test needs.
    router.add("GET", "/stick", Work::Quick, [&](const Request&) {
        std::unique_lock lock(mutex);
        stuck = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return json_reply(200, "{}");
    });
    // Each loop is stuck in turn, so a stall on either of the two loops must stop the beat.
    for (const int loop_of_the_connection : {0, 1}) {
        SCOPED_TRACE("the stuck connection on loop " + std::to_string(loop_of_the_connection));
        // The router is copied into each server, not moved, and its handler captures these flags
        // by reference, so they are reset for the second round.
        stuck = release = false;
        const auto server = counting_server(router, {}, 2);
        constexpr auto kPeriod = 20ms;
        std::atomic<int> beats{0};
        // Registered before start, with a 20 ms period. Three beats prove beating works before
        // anything is stuck.
        server->on_heartbeat(kPeriod, [&] { ++beats; });
        server->start();
        ASSERT_TRUE(eventually([&] { return beats >= 3; })) << "beats while every loop runs";

        // Connections go to the loops in turn: the first to loop 0, the second to loop 1.
        std::vector<std::unique_ptr<HttpConnection>> connections;
        // Opens loop_of_the_connection + 1 connections, so the last one, which sends /stick, lands
        // on the chosen loop.
        for (int i = 0; i <= loop_of_the_connection; ++i) {
            connections.push_back(std::make_unique<HttpConnection>(server->port(0)));
        }
        // Sent from another thread because the send does not return until the handler is released.
        std::thread stick([&] {
            const auto answer = connections.back()->send("GET", "/stick");
            EXPECT_EQ(answer.status, 200u);
        });
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stuck; });
        }
        // A beat may still be under way when the loop sticks; after two periods there is none.
        std::this_thread::sleep_for(3 * kPeriod);
        const int before = beats;
        // Fifteen periods, 300 ms: room for about fifteen beats, none of which may arrive.
        std::this_thread::sleep_for(15 * kPeriod);  // a window in which beats would be seen
        EXPECT_EQ(beats, before) << "no beat while a loop is stuck";
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
        stick.join();
        // Released, the loop must beat at least three more times.
        EXPECT_TRUE(eventually([&] { return beats >= before + 3; })) << "the beats come back";
    }
}

TEST(Readiness, ReadyOnlyWithAFreshSnapshotAndNothingElseWrong) {
    table::SnapshotBoard board;
    std::optional<std::string> trouble;
    // A snapshot older than 200 ms makes it not ready. The callback adds any other trouble, here
    // read from the local optional.
    const Readiness readiness(board, 200ms, [&] { return trouble; });
    ASSERT_TRUE(readiness.problem().has_value());
    EXPECT_EQ(*readiness.problem(), "the table has published no snapshot yet");
    EXPECT_FALSE(readiness.snapshot_age().has_value());

    // The first published snapshot clears the no-snapshot problem.
    board.publish(table::empty_snapshot());
    EXPECT_EQ(readiness.problem(), std::nullopt);
    const Reply ready = handle_readyz({}, readiness);
    EXPECT_EQ(ready.status, 200u);
    EXPECT_EQ(*ready.body, "ready\n");

    // Trouble from the callback makes readyz answer 503, with the callback's text after "not
    // ready: ".
    trouble = "the database is out of reach";
    Reply not_ready = handle_readyz({}, readiness);
    EXPECT_EQ(not_ready.status, 503u);
    EXPECT_EQ(*not_ready.body, "not ready: the database is out of reach\n");
    trouble.reset();

    // With nothing new published, the snapshot passes 200 ms of age, and the problem is polled for
    // up to 5 s.
    ASSERT_TRUE(eventually([&] { return readiness.problem().has_value(); }, 5s));
    not_ready = handle_readyz({}, readiness);
    EXPECT_EQ(not_ready.status, 503u);
    EXPECT_NE(not_ready.body->find("the newest snapshot is "), std::string::npos)
        << *not_ready.body;
    // The body gives the limit in seconds: 200 ms shows as "0.2 s".
    EXPECT_NE(not_ready.body->find("(at most 0.2 s expected)\n"), std::string::npos)
        << *not_ready.body;
    EXPECT_GE(*readiness.snapshot_age(), 0.2);

    // Publishing again resets the age, so readiness returns without any other call.
    board.publish(table::empty_snapshot());
    EXPECT_EQ(readiness.problem(), std::nullopt) << "a new snapshot makes it ready again";
}

TEST(Readiness, AllowsTheLongestPauseOfTheTableAndTwoHandsMore) {
    using Seconds = std::chrono::duration<double>;
    // The expected values fit the longer of hand and break, plus two hands but no less than 2 s.
    // For hand 0.3 and break 1: 1 + max(0.6, 2) = 3. For hand 3 and break 1: 3 + 6 = 9.
    const struct {
        double hand, shoe_break, expected;
    } cases[] = {
        {3, 10, 16},  // the defaults: the break is the longest pause
        {3, 1, 9},    // a hand is
        {0.3, 1, 3},  // two hands are less than two seconds
        {86400, 10, 259200},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Readiness::stale_after_for(Seconds(c.hand), Seconds(c.shoe_break)).count(),
                         c.expected)
            << c.hand << " " << c.shoe_break;
    }
}

TEST(Readiness, TheDataListenerAnswersHealthAndReadinessWithoutTheKey) {
    table::SnapshotBoard board;
    board.publish(table::empty_snapshot());
    // A 10 s limit, so the fresh snapshot stays valid for the whole test, with no trouble
    // callback.
    const Readiness readiness(board, 10s);
    const AccessKey key("health_test_key");
    // The data router is built with the key and readiness. The health routes must answer without
    // the key, while data still needs it.
    const auto server = counting_server(data_router(board, key, &readiness));
    server->start();
    HttpConnection connection(server->port(0));
    const auto health = connection.send("GET", "/healthz");
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.body, "ok\n");
    EXPECT_EQ(health.header("Content-Type"), "text/plain; charset=utf-8");
    const auto ready = connection.send("GET", "/readyz");
    EXPECT_EQ(ready.status, 200u);
    EXPECT_EQ(ready.body, "ready\n");
    EXPECT_EQ(connection.send("GET", "/api/svgdata").status, 401u) << "the data still needs it";
    // The metrics page must not be reachable on this listener at all: 404, not 401.
    EXPECT_EQ(connection.send("GET", "/metrics").status, 404u) << "never on a public listener";
}

TEST(SignInMetrics, EachSignInCountsOnceByOutcome) {
    using accounts::LoginStatus;
    using accounts::ThrottleBlock;
    SignInMetrics counted;
    struct Started {
        bool pair = false, address = false, network = false;
    };
    // Builds a LoginResult from a status, an optional delay, which blocks started and what refused
    // it.
    const auto result = [](LoginStatus status, std::chrono::milliseconds delay = 0ms,
                           Started started = {}, ThrottleBlock refused_by = ThrottleBlock::None) {
        accounts::LoginResult r;
        r.status = status;
        r.delay = delay;
        r.refused_by = refused_by;
        r.block_started = {
            .pair = started.pair, .address = started.address, .network = started.network};
        return r;
    };
    // Two successes give "accepted" 2, one with a 250 ms delay.
    counted.count(result(LoginStatus::Success));
    counted.count(result(LoginStatus::Success, 250ms));
    counted.count(result(LoginStatus::BadCredentials));
    // A refusal that was delayed 1000 ms and started all three blocks. It adds to "refused", to
    // the delayed total (2 with the 250 ms success), and gives each block scope its single count.
    counted.count(result(LoginStatus::BadCredentials, 1000ms, {true, true, true}));
    counted.count(result(LoginStatus::Inactive));
    // Five throttled results in all. The test expects them split into 2 "blocked" and 3
    // "throttled" by what refused them.
    counted.count(result(LoginStatus::Throttled, 0ms, {}, ThrottleBlock::Pair));
    counted.count(result(LoginStatus::Throttled, 0ms, {}, ThrottleBlock::Network));
    counted.count(result(LoginStatus::Throttled, 0ms, {}, ThrottleBlock::Allowance));
    counted.count(result(LoginStatus::Throttled, 0ms, {}, ThrottleBlock::Allowance));
    counted.count(result(LoginStatus::Throttled, 0ms, {}, ThrottleBlock::Full));
    metrics::Exposition out;
    // Every result was counted before this single write, so the page holds the totals of all ten.
    counted.write(out);
    const std::string& page = out.text();
    EXPECT_EQ(sample_value(page, R"(obrix_sign_ins_total{outcome="accepted"})"), 2.0) << page;
    EXPECT_EQ(sample_value(page, R"(obrix_sign_ins_total{outcome="refused"})"), 2.0);
    EXPECT_EQ(sample_value(page, R"(obrix_sign_ins_total{outcome="inactive"})"), 1.0);
    EXPECT_EQ(sample_value(page, R"(obrix_sign_ins_total{outcome="blocked"})"), 2.0);
    EXPECT_EQ(sample_value(page, R"(obrix_sign_ins_total{outcome="throttled"})"), 3.0);
    EXPECT_EQ(sample_value(page, "obrix_sign_ins_delayed_total"), 2.0);
    EXPECT_EQ(
        sample_value(page, R"(obrix_sign_in_blocks_started_total{scope="account_from_address"})"),
        1.0);
    EXPECT_EQ(sample_value(page, R"(obrix_sign_in_blocks_started_total{scope="address"})"), 1.0);
    EXPECT_EQ(sample_value(page, R"(obrix_sign_in_blocks_started_total{scope="network"})"), 1.0);
}

}  // namespace
}  // namespace obrix::http
