// What the HTTP server counts as it serves: requests by listener, route and status class with
// their latency, and connections refused by each limit. Each event loop counts in a shard of
// its own, so no two threads touch one counter; a scrape adds the shards up.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "metrics/exposition.hpp"
#include "metrics/instruments.hpp"

namespace obrix::http {

class RequestMetrics {
public:
    struct Listener {
        std::string name;
        std::vector<std::string> paths;  // its router's, see Router::paths
    };
    enum class Limit { Total, PerAddress };

    RequestMetrics(std::vector<Listener> listeners, std::size_t shards);

    // One answered request. `path_index` as Router::Match gives it; past the listener's paths
    // (an unknown path, a request that could not be read) it counts as route "other".
    void request(std::size_t shard, std::size_t listener, std::size_t path_index, unsigned status,
                 std::chrono::nanoseconds took) noexcept;
    void refused(std::size_t listener, Limit limit) noexcept;

    // obrix_http_requests_total, obrix_http_request_duration_seconds and
    // obrix_http_connections_refused_total.
    void write(metrics::Exposition& out) const;

private:
    struct alignas(64) Route {
        std::array<metrics::Counter, 5> by_class;  // 1xx to 5xx
        metrics::LatencyHistogram latency;
    };
    std::size_t route_slot(std::size_t listener, std::size_t path_index) const;

    std::vector<Listener> listeners_;
    std::vector<std::size_t> first_slot_;  // per listener; each has its paths and "other"
    std::size_t slots_ = 0;
    std::vector<std::unique_ptr<Route[]>> shards_;
    std::vector<std::array<metrics::Counter, 2>> refused_;  // per listener, per Limit
};

}  // namespace obrix::http
