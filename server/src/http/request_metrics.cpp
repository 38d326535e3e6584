/*
 * Keeps request counts and latency in a flat array of route slots per shard. Each listener gets
 * one slot per router path plus one for "other", laid out back to back, and first_slot_ records
 * where each listener's run begins. Each caller writes into the shard it names by index, and
 * write() sums every shard's copy of a slot before emitting it, so a scrape shows totals across
 * threads. Refused connections are counted per listener and limit, outside the shards.
 */
#include "http/request_metrics.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace obrix::http {
namespace {

constexpr std::array<std::string_view, 5> kClasses = {"1xx", "2xx", "3xx", "4xx", "5xx"};
constexpr std::string_view kOtherRoute = "other";

}  // namespace

// Example: listeners with 3 and 1 paths give first_slot_ {0, 4} and 6 slots in all (4 + 2). A
// shard count of zero still makes one shard, so the modulo in request() never divides by zero.
RequestMetrics::RequestMetrics(std::vector<Listener> listeners, std::size_t shards)
    : listeners_(std::move(listeners)), refused_(listeners_.size()) {
    for (const Listener& listener : listeners_) {
        first_slot_.push_back(slots_);
        slots_ += listener.paths.size() + 1;
    }
    for (std::size_t i = 0; i < std::max<std::size_t>(1, shards); ++i) {
        shards_.push_back(std::make_unique<Route[]>(slots_));
    }
}

// An index past the listener's paths, such as the paths().size() that Router::Match gives for an
// unknown path, clamps to the listener's last slot, its "other" route.
std::size_t RequestMetrics::route_slot(std::size_t listener, std::size_t path_index) const {
    return first_slot_[listener] + std::min(path_index, listeners_[listener].paths.size());
}

void RequestMetrics::request(std::size_t shard, std::size_t listener, std::size_t path_index,
                             unsigned status, std::chrono::nanoseconds took) noexcept {
    // The shard number wraps modulo the shard count, so any value lands on an existing shard.
    Route& route = shards_[shard % shards_.size()][route_slot(listener, path_index)];
    // Status 404 gives class index 3 (4xx). Anything below 100 clamps to 1xx, and anything from
    // 600 up clamps to 5xx.
    const std::size_t status_class = std::clamp<unsigned>(status / 100, 1, 5) - 1;
    route.by_class[status_class].add();
    route.latency.observe(took);
}

void RequestMetrics::refused(std::size_t listener, Limit limit) noexcept {
    refused_[listener][limit == Limit::Total ? 0 : 1].add();
}

void RequestMetrics::write(metrics::Exposition& out) const {
    // Each route of each listener, with its name as the route label.
    const auto for_each_route = [this](auto&& visit) {
        for (std::size_t l = 0; l < listeners_.size(); ++l) {
            const auto& paths = listeners_[l].paths;
            // p runs one past the last path, so the final pass visits the listener's "other" slot.
            for (std::size_t p = 0; p <= paths.size(); ++p) {
                visit(listeners_[l].name,
                      p < paths.size() ? std::string_view(paths[p]) : kOtherRoute,
                      route_slot(l, p));
            }
        }
    };
    out.family("obrix_http_requests_total", "counter",
               "HTTP requests answered, by listener, route and status class. Route \"other\" "
               "counts unknown paths and requests that could not be read.");
    for_each_route([&](std::string_view listener, std::string_view route, std::size_t slot) {
        for (std::size_t c = 0; c < kClasses.size(); ++c) {
            std::uint64_t total = 0;
            for (const auto& shard : shards_) {
                total += shard[slot].by_class[c].value();
            }
            // The server answers no 1xx or 3xx of its own: those appear only if they happen.
            if (total == 0 && (c == 0 || c == 2)) {
                continue;
            }
            out.sample("obrix_http_requests_total",
                       {{"listener", listener}, {"route", route}, {"status", kClasses[c]}}, total);
        }
    });
    out.family("obrix_http_request_duration_seconds", "histogram",
               "Time from a request read whole to its answer written, by listener and route.");
    for_each_route([&](std::string_view listener, std::string_view route, std::size_t slot) {
        // Readings from every shard are added into one, so each route's histogram covers all
        // shards.
        metrics::LatencyHistogram::Reading reading;
        for (const auto& shard : shards_) {
            reading += shard[slot].latency.read();
        }
        out.histogram("obrix_http_request_duration_seconds",
                      {{"listener", listener}, {"route", route}}, reading);
    });
    out.family("obrix_http_connections_refused_total", "counter",
               "Connections closed unanswered at once, by listener and by the limit they met: "
               "the connections open in all, or those from one address.");
    // Both limits are written for every listener even at zero, unlike the 1xx and 3xx classes
    // above.
    for (std::size_t l = 0; l < listeners_.size(); ++l) {
        out.sample("obrix_http_connections_refused_total",
                   {{"listener", listeners_[l].name}, {"limit", "total"}}, refused_[l][0].value());
        out.sample("obrix_http_connections_refused_total",
                   {{"listener", listeners_[l].name}, {"limit", "per_address"}},
                   refused_[l][1].value());
    }
}

}  // namespace obrix::http
