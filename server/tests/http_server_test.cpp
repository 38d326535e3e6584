// The server's own safety nets, apart from any endpoint: a handler that throws answers 500,
// blocking work beyond the backlog answers 503, both without taking the server down;
// connections that idle or send their request too slowly are closed; connections beyond the
// limits are refused while sign-ins keep their share; blocking work answers as it ends, however
// much waits behind it; and a polite stop answers what it took on.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "http/http_server.hpp"
#include "http_test_client.hpp"

namespace obrix::http {
namespace {

using obrix::testing::HttpConnection;
using obrix::testing::RawConnection;

// A listener on a free loopback port; the tests set what else they need on it.
ListenerSpec loopback_listener(std::string name, Router router) {
    ListenerSpec spec;
    spec.name = std::move(name);
    spec.address = "127.0.0.1";
    spec.router = std::move(router);
    return spec;
}

std::unique_ptr<HttpServer> start_server(ServerLimits limits) {
    Router router;
    router.add("GET", "/fails", Work::Quick,
               [](const Request&) -> Reply { throw std::runtime_error("broken handler"); });
    router.add("GET", "/slow", Work::Blocking,
               [](const Request&) { return json_reply(200, R"({"ok":true})"); });
    router.add("GET", "/fine", Work::Quick,
               [](const Request&) { return json_reply(200, R"({"ok":true})"); });
    std::vector<ListenerSpec> listeners;
    listeners.push_back(loopback_listener("test", std::move(router)));
    auto server = std::make_unique<HttpServer>(std::move(listeners), limits,
                                               ServerThreads{.io = 1, .blocking = 1});
    server->start();
    return server;
}

TEST(HttpServer, AThrowingHandlerGetsA500AndTheConnectionLivesOn) {
    const auto server = start_server(ServerLimits{});
    HttpConnection connection(server->port(0));
    const auto failed = connection.send("GET", "/fails");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(failed.body.find("broken handler"), std::string::npos) << "no internals leak";
    EXPECT_EQ(connection.send("GET", "/fine").status, 200u);
    EXPECT_EQ(connection.send("GET", "/slow").status, 200u);
}

TEST(HttpServer, BlockingWorkBeyondTheBacklogIsRefusedNotQueued) {
    const auto server = start_server(ServerLimits{.blocking_backlog = 0});
    HttpConnection connection(server->port(0));
    const auto refused = connection.send("GET", "/slow");
    EXPECT_EQ(refused.status, 503u);
    EXPECT_EQ(refused.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(connection.send("GET", "/fine").status, 200u) << "quick work is not affected";
}

// Whatever a handler throws, std::exception or not, on either kind of work: a 500, the
// connection carries on, and the blocking work's count is given back each time, so the backlog
// of two never fills with requests long answered.
TEST(HttpServer, AnyExceptionTypeGetsA500AndLeaksNoBlockingCount) {
    struct NotAStandardException {};
    const std::vector<std::pair<std::string, Handler>> throwers = {
        {"/std", [](const Request&) -> Reply { throw std::runtime_error("broken"); }},
        {"/int", [](const Request&) -> Reply { throw 42; }},
        {"/string", [](const Request&) -> Reply { throw std::string("broken"); }},
        {"/struct", [](const Request&) -> Reply { throw NotAStandardException{}; }},
    };
    Router router;
    for (const auto& [path, handler] : throwers) {
        router.add("GET", "/blocking" + path, Work::Blocking, handler);
        router.add("GET", "/quick" + path, Work::Quick, handler);
    }
    router.add("GET", "/slow", Work::Blocking,
               [](const Request&) { return json_reply(200, R"({"ok":true})"); });
    std::vector<ListenerSpec> listeners;
    listeners.push_back(loopback_listener("test", std::move(router)));
    HttpServer server(std::move(listeners), ServerLimits{.blocking_backlog = 2},
                      ServerThreads{.io = 1, .blocking = 1});
    server.start();

    HttpConnection connection(server.port(0));
    for (const auto& [path, handler] : throwers) {
        for (const char* work : {"/blocking", "/quick"}) {
            for (int i = 0; i < 3; ++i) {
                const auto failed = connection.send("GET", work + path);
                EXPECT_EQ(failed.status, 500u) << work << path;
                EXPECT_EQ(failed.header("Content-Type"), "application/json; charset=utf-8");
            }
        }
    }
    EXPECT_EQ(connection.send("GET", "/slow").status, 200u)
        << "twelve failed blocking requests left the backlog empty";
}

TEST(HttpServer, StopsWithConnectionsStillOpen) {
    auto server = start_server(ServerLimits{});
    HttpConnection idle(server->port(0));
    HttpConnection used(server->port(0));
    EXPECT_EQ(used.send("GET", "/fine").status, 200u);
    server->stop();
    EXPECT_TRUE(used.closed_by_server());
    server.reset();
}

constexpr ServerLimits kOneSecondToIdle{.idle_timeout = std::chrono::seconds(1),
                                        .request_timeout = std::chrono::seconds(1)};
// Requests must come within a second, but a kept-alive connection may idle far longer: a
// connection closed within kPatience was closed for its request, not for idling.
constexpr ServerLimits kOneSecondPerRequest{.idle_timeout = std::chrono::seconds(30),
                                            .request_timeout = std::chrono::seconds(1)};
constexpr std::chrono::seconds kPatience{10};

TEST(HttpServer, AnIdleConnectionIsClosed) {
    const auto server = start_server(kOneSecondToIdle);
    RawConnection connection(server->port(0));
    ASSERT_TRUE(connection.send("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_TRUE(connection.closed_within(kPatience))
        << "still open after " << kPatience.count() << " s";
    EXPECT_EQ(connection.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u)
        << "answered, then closed for idling: " << connection.received;
}

// A client that sends a byte now and then keeps each read busy; the time limit covers the
// whole request from its first byte, so it is closed all the same, long before the idle time
// would close it, and the request is never served. On a new connection the clock starts when
// it is accepted, so a client that sends nothing at all goes as quickly.
TEST(HttpServer, ARequestSentTooSlowlyIsClosedLongBeforeTheIdleTime) {
    const std::string request = "GET /fine HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    struct Case {
        const char* name;
        bool after_a_request;  // on a kept-alive connection that was served before
        bool silent;           // sends nothing at all
    };
    for (const Case& c : {Case{"trickling the first request", false, false},
                          Case{"trickling the next request", true, false},
                          Case{"a new connection that says nothing", false, true}}) {
        SCOPED_TRACE(c.name);
        const auto server = start_server(kOneSecondPerRequest);
        RawConnection connection(server->port(0));
        if (c.after_a_request) {
            ASSERT_TRUE(connection.send("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n"));
            ASSERT_TRUE(connection.received_within(R"({"ok":true})", kPatience));
            ASSERT_EQ(connection.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
            connection.received.clear();
        }
        bool closed = false;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        for (std::size_t sent = 0; !closed && std::chrono::steady_clock::now() < deadline; ++sent) {
            if (!c.silent &&
                !connection.send(sent < request.size() ? request.substr(sent, 1) : "x")) {
                closed = true;
                break;
            }
            closed = connection.closed_within(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(closed) << "still open after " << kPatience.count() << " s";
        EXPECT_EQ(connection.received.find("200 OK"), std::string::npos) << connection.received;
    }
}

TEST(HttpServer, AKeptAliveConnectionMayIdleLongerThanARequestMayTake) {
    const auto server = start_server(kOneSecondPerRequest);
    HttpConnection connection(server->port(0));
    ASSERT_EQ(connection.send("GET", "/fine").status, 200u);
    RawConnection watcher(server->port(0));
    ASSERT_TRUE(watcher.send("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n"));
    // Twice the request time with nothing sent: an idle poller, not a slow request.
    EXPECT_FALSE(watcher.closed_within(std::chrono::milliseconds(2500)));
    EXPECT_EQ(connection.send("GET", "/fine").status, 200u);
}

// Two listeners as `serve` has them: "login", with connections kept for it alone, and "data".
struct ListenerPair {
    std::unique_ptr<HttpServer> server;
    unsigned short login = 0;
    unsigned short data = 0;
};

ListenerPair start_pair(ServerLimits limits, std::size_t login_reserve,
                        const std::string& trusted_proxy = {}) {
    std::vector<ListenerSpec> listeners;
    for (const char* name : {"login", "data"}) {
        Router router;
        router.add("GET", "/fine", Work::Quick,
                   [](const Request&) { return json_reply(200, R"({"ok":true})"); });
        ListenerSpec spec = loopback_listener(name, std::move(router));
        if (!trusted_proxy.empty()) {
            spec.trusted_proxies = TrustedProxies::parse(trusted_proxy);
        }
        spec.reserved_connections = std::string(name) == "login" ? login_reserve : 0;
        listeners.push_back(std::move(spec));
    }
    ListenerPair pair;
    pair.server = std::make_unique<HttpServer>(std::move(listeners), limits,
                                               ServerThreads{.io = 2, .blocking = 1});
    pair.server->start();
    pair.login = pair.server->port(0);
    pair.data = pair.server->port(1);
    return pair;
}

// An admitted connection, proven by an answer; it stays open until the object goes.
std::unique_ptr<HttpConnection> admitted(unsigned short port, const std::string& source) {
    auto connection = std::make_unique<HttpConnection>(port, source);
    EXPECT_EQ(connection->send("GET", "/fine").status, 200u) << "from " << source;
    return connection;
}

// A refused connection is accepted by the kernel, then closed by the server unanswered.
bool refused(unsigned short port, const std::string& source) {
    RawConnection connection(port, source);
    connection.send("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n");
    return connection.closed_within(kPatience) && connection.received.empty();
}

std::string source(int n) {
    return "127.0.0." + std::to_string(n);
}

TEST(ConnectionLimits, OneAddressGetsItsShareAndNoMore) {
    const ServerLimits limits{.max_connections = 100, .max_connections_per_address = 3};
    struct Case {
        const char* name;
        std::string trusted_proxy;
        int connections;  // from 127.0.0.2, all to be served
    };
    for (const Case& c : {Case{"an ordinary address", "", 3},
                          Case{"a trusted proxy, bound by the total only", "127.0.0.2", 8}}) {
        SCOPED_TRACE(c.name);
        const ListenerPair pair = start_pair(limits, 10, c.trusted_proxy);
        std::vector<std::unique_ptr<HttpConnection>> open;
        for (int i = 0; i < c.connections; ++i) {
            open.push_back(admitted(i % 2 ? pair.login : pair.data, source(2)));
        }
        if (c.trusted_proxy.empty()) {
            EXPECT_TRUE(refused(pair.data, source(2))) << "one more on the data listener";
            EXPECT_TRUE(refused(pair.login, source(2))) << "the share spans both listeners";
        }
        admitted(pair.data, source(3));  // another address is not held back
        open.clear();
        // The share comes back as the connections close (the server notices in its own time).
        bool served_again = false;
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!served_again && std::chrono::steady_clock::now() < deadline) {
            open.clear();
            for (int i = 0; i < 3; ++i) {
                auto connection = std::make_unique<HttpConnection>(pair.data, source(2));
                try {
                    if (connection->send("GET", "/fine").status == 200u) {
                        open.push_back(std::move(connection));
                    }
                } catch (const std::exception&) {
                }
            }
            served_again = open.size() == 3;
            if (!served_again) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // retry pace
            }
        }
        EXPECT_TRUE(served_again) << "the address got its connections back";
    }
}

// A flood of connections from many addresses fills what the data listener may use; the
// connections kept for the login listener still take sign-ins, and only the total stops them.
TEST(ConnectionLimits, AFloodOnTheDataListenerLeavesRoomForSignIns) {
    const ListenerPair pair = start_pair({.max_connections = 8, .max_connections_per_address = 2},
                                         /*login_reserve=*/3);
    std::vector<std::unique_ptr<HttpConnection>> flood;
    for (int i = 0; i < 5; ++i) {
        flood.push_back(admitted(pair.data, source(10 + i)));
    }
    EXPECT_TRUE(refused(pair.data, source(20))) << "the data listener has used its part";
    std::vector<std::unique_ptr<HttpConnection>> sign_ins;
    for (int i = 0; i < 3; ++i) {
        sign_ins.push_back(admitted(pair.login, source(30 + i)));
    }
    EXPECT_TRUE(refused(pair.login, source(40))) << "every connection is taken now";

    // Sign-ins may also use what the data listener leaves free.
    sign_ins.clear();
    flood.pop_back();
    bool served = false;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!served && std::chrono::steady_clock::now() < deadline) {
        for (int i = 0; i < 4; ++i) {
            try {
                sign_ins.push_back(admitted(pair.login, source(50 + i)));
            } catch (const std::exception&) {
                break;
            }
        }
        served = sign_ins.size() == 4;
        if (!served) {
            sign_ins.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // retry pace
        }
    }
    EXPECT_TRUE(served) << "four sign-in connections once the flood let one go";
}

// Blocking work that ends only when the test says so: one gate per request, named by the
// request's target (/held/N), so the test decides the order in which the work finishes.
class HeldWork {
public:
    Reply operator()(const Request& request) {
        const int id = std::stoi(std::string(request.path.substr(request.path.rfind('/') + 1)));
        std::unique_lock lock(mutex_);
        running_.push_back(id);
        changed_.notify_all();
        // A deadline of its own, so a test that fails cannot leave a pool thread waiting forever.
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_.count(id) > 0; });
        std::erase(running_, id);
        return json_reply(200, R"({"held":)" + std::to_string(id) + "}");
    }
    // The requests under way, in the order they started, once `count` are.
    std::vector<int> running(std::size_t count, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, wait, [&] { return running_.size() >= count; });
        return running_;
    }
    void release(int id) {
        std::lock_guard lock(mutex_);
        released_.insert(id);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> running_;
    std::set<int> released_;
};

// Two threads for blocking work and eight requests for them, so six wait in the queue: each
// answer must leave as soon as its own work ends, not wait for the queued work to be done. The
// test ends the work out of order, the later of the two under way first, and sees each answer
// arrive before it ends the next, while the requests whose work goes on stay unanswered.
TEST(HttpServer, BlockingWorkIsAnsweredAsEachEndsNotWhenTheQueueDrains) {
    constexpr int kRequests = 8;
    HeldWork work;
    Router router;
    for (int id = 0; id < kRequests; ++id) {
        router.add("GET", "/held/" + std::to_string(id), Work::Blocking, std::ref(work));
    }
    std::vector<ListenerSpec> listeners;
    listeners.push_back(loopback_listener("test", std::move(router)));
    HttpServer server(std::move(listeners), ServerLimits{}, ServerThreads{.io = 1, .blocking = 2});
    server.start();

    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int id = 0; id < kRequests; ++id) {
        clients.push_back(std::make_unique<RawConnection>(server.port(0)));
        ASSERT_TRUE(clients.back()->send("GET /held/" + std::to_string(id) +
                                         " HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    std::set<int> unanswered;
    for (int id = 0; id < kRequests; ++id) {
        unanswered.insert(id);
    }
    std::vector<int> order;
    while (!unanswered.empty()) {
        const std::vector<int> running =
            work.running(std::min<std::size_t>(2, unanswered.size()), kPatience);
        ASSERT_FALSE(running.empty()) << "no work started; unanswered: " << unanswered.size();
        const int id = running.back();
        SCOPED_TRACE("request " + std::to_string(id));
        work.release(id);
        EXPECT_TRUE(
            clients[id]->received_within(R"({"held":)" + std::to_string(id) + "}", kPatience))
            << "its work has ended, yet no answer: " << clients[id]->received;
        unanswered.erase(id);
        order.push_back(id);
        for (const int other : unanswered) {
            EXPECT_FALSE(clients[other]->received_within("HTTP/1.1", std::chrono::milliseconds(1)))
                << "request " << other << " was answered before its work ended";
        }
    }
    EXPECT_EQ(order.size(), static_cast<std::size_t>(kRequests));
}

// The polite stop: no new connections, the idle ones closed at once, the request being served
// answered (with "Connection: close"), and only then the server is down.
TEST(HttpServer, APoliteStopAnswersTheRequestUnderWay) {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    Router router;
    router.add("GET", "/held", Work::Blocking, [&](const Request&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return json_reply(200, R"({"held":true})");
    });
    router.add("GET", "/fine", Work::Quick,
               [](const Request&) { return json_reply(200, R"({"ok":true})"); });
    std::vector<ListenerSpec> listeners;
    listeners.push_back(loopback_listener("test", std::move(router)));
    HttpServer server(std::move(listeners), ServerLimits{}, ServerThreads{.io = 2, .blocking = 1});
    server.start();
    const unsigned short port = server.port(0);

    HttpConnection idle(port);
    ASSERT_EQ(idle.send("GET", "/fine").status, 200u);
    RawConnection busy(port);
    ASSERT_TRUE(busy.send("GET /held HTTP/1.1\r\nHost: x\r\n\r\n"));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return entered; }));
    }
    auto stopped =
        std::async(std::launch::async, [&] { return server.shutdown(std::chrono::seconds(30)); });

    EXPECT_TRUE(idle.closed_by_server(kPatience)) << "an idle connection is closed at once";
    EXPECT_TRUE(obrix::testing::refuses_connections_within(port, kPatience))
        << "no new connections";
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "waits for the request under way";

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(busy.closed_within(kPatience));
    EXPECT_EQ(busy.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << busy.received;
    EXPECT_NE(busy.received.find("Connection: close\r\n"), std::string::npos) << busy.received;
    EXPECT_NE(busy.received.find(R"({"held":true})"), std::string::npos) << busy.received;
    EXPECT_TRUE(stopped.get()) << "every connection closed within the grace time";
}

}  // namespace
}  // namespace obrix::http
