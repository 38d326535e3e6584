// The server's own safety nets, apart from any endpoint: a handler that throws answers 500,
// and blocking work beyond the backlog answers 503, both without taking the server down.
#include <gtest/gtest.h>

#include <stdexcept>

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

TEST(HttpServer, StopsWithConnectionsStillOpen) {
    auto server = start_server(ServerLimits{});
    HttpConnection idle(server->port(0));
    HttpConnection used(server->port(0));
    EXPECT_EQ(used.send("GET", "/fine").status, 200u);
    server->stop();
    EXPECT_TRUE(used.closed_by_server());
    server.reset();
}

}  // namespace
}  // namespace obrix::http
