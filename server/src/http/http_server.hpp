// The HTTP/1.1 server: one listener per router, plain or TLS, keep-alive connections served by
// coroutines on a small thread pool, and a separate pool for blocking handlers. Limits guard
// every connection and request.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/router.hpp"
#include "http/server_limits.hpp"
#include "http/trusted_proxies.hpp"
#include "metrics/exposition.hpp"

namespace obrix::http {

// A certificate chain and its private key, both PEM files; read when the server starts.
struct TlsFiles {
    std::filesystem::path certificate_chain;
    std::filesystem::path private_key;
};

struct ListenerSpec {
    std::string name;  // for log lines, e.g. "login"
    std::string address;
    unsigned short port = 0;  // 0: any free port, see HttpServer::port
    Router router;
    // Reverse proxies whose X-Forwarded-For names the client; nobody's by default.
    TrustedProxies trusted_proxies;
    // HTTPS (TLS 1.2 and newer) with this certificate; none: plain HTTP.
    std::optional<TlsFiles> tls;
    // Connections of ServerLimits::max_connections that the other listeners may not take.
    std::size_t reserved_connections = 0;
};

struct ServerThreads {
    int io = 2;
    int blocking = 2;
};

// Whether the server counts its requests by route and times them, for write_metrics.
enum class RequestCounting { Off, On };

class HttpServer {
public:
    HttpServer(std::vector<ListenerSpec> listeners, ServerLimits limits, ServerThreads threads,
               RequestCounting counting = RequestCounting::Off);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds every listener (throwing when an address is taken or invalid, or a certificate
    // cannot be used) and starts serving.
    void start();
    // Stops accepting, drops open connections and joins every thread. Safe to call twice.
    void stop();
    // The polite stop: stops accepting, closes connections that wait for a request, lets the
    // requests being served finish (their answers say "Connection: close") for up to `grace`,
    // then stops. True when every connection had closed by then.
    bool shutdown(std::chrono::milliseconds grace);

    // The port a listener is bound to, once started; tells which port 0 became.
    unsigned short port(std::size_t listener) const;

    // Calls `beat` every `period` from the first event loop while every event loop has run
    // within the last two periods: a loop that is stuck withholds the beat. Before start().
    void on_heartbeat(std::chrono::milliseconds period, std::function<void()> beat);

    // The requests counted (when counting is on), the connections open on each listener, the
    // sign-ins waiting for a password check and those waiting for their turn, as Prometheus
    // metrics.
    void write_metrics(metrics::Exposition& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace obrix::http
