// Requests as handlers see them and the replies they give: plain values, free of the network
// library, so each handler is a function that tests can call directly.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace obrix::http {

struct Request {
    std::string_view method;
    std::string_view path;  // the target without its query
    std::string_view body;
    std::string_view content_type;
    std::optional<std::string_view> api_key;  // the X-API-Key header, when sent
    std::string_view client_address;
};

struct Reply {
    unsigned status = 200;
    // Shared so that a snapshot's body goes out without a copy.
    std::shared_ptr<const std::string> body;
    std::vector<std::pair<std::string, std::string>> headers;  // beyond the standard ones
    // How long the server waits before sending it, without holding a thread.
    std::chrono::milliseconds delay{0};
    // Work that goes on once `delay` has passed, on the blocking pool: its reply is the answer
    // instead of this one. So a blocking handler can wait its turn without holding a thread.
    std::function<Reply()> then{};
};

inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";

Reply json_reply(unsigned status, std::string body);
// A body that is not JSON: the operators' pages (health, readiness, metrics).
Reply text_reply(unsigned status, std::string body,
                 std::string_view content_type = "text/plain; charset=utf-8");
// {"status":"error","error": code, "message": a sentence the client can show}
Reply error_reply(unsigned status, std::string_view code, std::string_view message);

}  // namespace obrix::http
