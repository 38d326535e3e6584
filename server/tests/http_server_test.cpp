// The server's own safety nets, apart from any endpoint: a handler that throws answers 500,
// blocking work beyond the backlog answers 503, both without taking the server down, and
// connections that idle or send their request too slowly are closed.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "http/http_server.hpp"
#include "http_test_client.hpp"

namespace obrix::http {
namespace {

using obrix::testing::HttpConnection;

std::unique_ptr<HttpServer> start_server(ServerLimits limits) {
    Router router;
    router.add("GET", "/fails", Work::Quick,
               [](const Request&) -> Reply { throw std::runtime_error("broken handler"); });
    router.add("GET", "/slow", Work::Blocking,
               [](const Request&) { return json_reply(200, R"({"ok":true})"); });
    router.add("GET", "/fine", Work::Quick,
               [](const Request&) { return json_reply(200, R"({"ok":true})"); });
    std::vector<ListenerSpec> listeners;
    listeners.push_back({"test", "127.0.0.1", 0, std::move(router)});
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
    listeners.push_back({"test", "127.0.0.1", 0, std::move(router)});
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

// A raw loopback connection that reads until the server closes it, within a deadline, so a
// server that never closes fails the test instead of hanging it.
class RawConnection {
public:
    explicit RawConnection(unsigned short port) : socket_(io_) {
        socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    }

    // Sends bytes; false once the server has closed the connection.
    bool send(const std::string& bytes) {
        return ::send(socket_.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }

    // Reads what arrives for up to `wait`; true when the server closed the connection by then.
    bool closed_within(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{socket_.native_handle(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char chunk[4096];
            const ssize_t got = ::recv(socket_.native_handle(), chunk, sizeof chunk, 0);
            if (got <= 0) {
                return true;  // end of file, or a reset
            }
            received.append(chunk, static_cast<std::size_t>(got));
        }
    }

    std::string received;

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
};

constexpr ServerLimits kOneSecondToIdle{.idle_timeout = std::chrono::seconds(1)};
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
// whole request, so it is closed all the same, and the request is never served.
TEST(HttpServer, ARequestSentTooSlowlyIsClosed) {
    const auto server = start_server(kOneSecondToIdle);
    RawConnection connection(server->port(0));
    const std::string request = "GET /fine HTTP/1.1\r\nHost: x\r\nX-Slow: ";
    bool closed = false;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (std::size_t sent = 0; !closed && std::chrono::steady_clock::now() < deadline; ++sent) {
        if (!connection.send(sent < request.size() ? request.substr(sent, 1) : "x")) {
            closed = true;
            break;
        }
        closed = connection.closed_within(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(closed) << "still open after " << kPatience.count() << " s of trickling";
    EXPECT_EQ(connection.received.find("200 OK"), std::string::npos) << connection.received;
}

}  // namespace
}  // namespace obrix::http
