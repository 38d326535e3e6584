// The HTTP/1.1 server: one listener per router, keep-alive connections served by coroutines on
// a small thread pool, and a separate pool for blocking handlers. Limits guard every request.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "http/router.hpp"
#include "http/server_limits.hpp"
#include "http/trusted_proxies.hpp"

namespace obrix::http {

struct ListenerSpec {
    std::string name;  // for log lines, e.g. "login"
    std::string address;
    unsigned short port = 0;  // 0: any free port, see HttpServer::port
    Router router;
    // Reverse proxies whose X-Forwarded-For names the client; nobody's by default.
    TrustedProxies trusted_proxies;
};

struct ServerThreads {
    int io = 2;
    int blocking = 2;
};

class HttpServer {
public:
    HttpServer(std::vector<ListenerSpec> listeners, ServerLimits limits, ServerThreads threads);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds every listener (throwing when an address is taken or invalid) and starts serving.
    void start();
    // Stops accepting, drops open connections and joins every thread. Safe to call twice.
    void stop();

    // The port a listener is bound to, once started; tells which port 0 became.
    unsigned short port(std::size_t listener) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace obrix::http
