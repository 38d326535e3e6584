#include "http/router.hpp"

#include <utility>

namespace obrix::http {

Router& Router::add(std::string method, std::string path, Work work, Handler handler) {
    routes_.push_back(Route{std::move(method), std::move(path), work, std::move(handler)});
    return *this;
}

Router::Match Router::find(std::string_view method, std::string_view path) const {
    // HEAD is a GET whose answer goes without its body (the server leaves the body out).
    const std::string_view wanted = method == "HEAD" ? std::string_view("GET") : method;
    std::string allowed;
    for (const Route& route : routes_) {
        if (route.path != path) {
            continue;
        }
        if (route.method == wanted) {
            return Match{&route.handler, route.work, {}};
        }
        allowed += allowed.empty() ? "" : ", ";
        allowed += route.method;
        if (route.method == "GET") {
            allowed += ", HEAD";
        }
    }
    if (allowed.empty()) {
        return Match{nullptr, Work::Quick,
                     error_reply(404, "not_found", "요청한 주소를 찾을 수 없습니다.")};
    }
    Reply refusal = error_reply(405, "method_not_allowed", "허용되지 않는 요청 방식입니다.");
    refusal.headers.emplace_back("Allow", allowed);
    return Match{nullptr, Work::Quick, std::move(refusal)};
}

}  // namespace obrix::http
