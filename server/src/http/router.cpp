/*
 * Routes are kept in the order they were added. Each distinct path gets one index in paths_,
 * shared by every method registered on it. find() scans the routes for the path and returns the
 * first matching method's handler, or else a 404 or 405 refusal that still carries the path's
 * index so the request can be counted by route.
 */
#include "http/router.hpp"

#include <utility>

namespace obrix::http {

Router& Router::add(std::string method, std::string path, Work work, Handler handler) {
    // A linear search for the path, so a second method on a known path reuses its index instead of
    // listing the path twice.
    std::size_t path_index = 0;
    while (path_index < paths_.size() && paths_[path_index] != path) {
        ++path_index;
    }
    if (path_index == paths_.size()) {
        paths_.push_back(path);
    }
    routes_.push_back(
        Route{std::move(method), std::move(path), work, std::move(handler), path_index});
    return *this;
}

Router::Match Router::find(std::string_view method, std::string_view path) const {
    // HEAD is a GET whose answer goes without its body (the server leaves the body out).
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    std::string allowed;
    std::size_t path_index = paths_.size();
    for (const Route& route : routes_) {
        if (route.path != path) {
            continue;
        }
        path_index = route.path_index;
        if (route.method == wanted) {
            return Match{&route.handler, route.work, {}, path_index};
        }
        // The Allow list follows registration order. For example, GET then POST on one path gives
        // "GET, HEAD, POST".
        allowed += allowed.empty() ? "" : ", ";
        allowed += route.method;
        if (route.method == "GET") {
            allowed += ", HEAD";
        }
    }
    // No route had this path, so path_index stays at paths_.size(), which RequestMetrics counts as
    // "other".
    if (allowed.empty()) {
        return Match{nullptr, Work::Quick,
                     error_reply(404, "not_found", "요청한 주소를 찾을 수 없습니다."), path_index};
    }
    Reply refusal = error_reply(405, "method_not_allowed", "허용되지 않는 요청 방식입니다.");
    refusal.headers.emplace_back("Allow", allowed);
    return Match{nullptr, Work::Quick, std::move(refusal), path_index};
}

}  // namespace obrix::http
