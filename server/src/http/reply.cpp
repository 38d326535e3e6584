/*
 * Builds handler replies. A JSON reply wraps its body in a shared string and adds no headers. Text
 * and error replies are built on top of it.
 */
#include "http/reply.hpp"

#include <nlohmann/json.hpp>

namespace obrix::http {

Reply json_reply(unsigned status, std::string body) {
    return Reply{status, std::make_shared<const std::string>(std::move(body)), {}};
}

Reply text_reply(unsigned status, std::string body, std::string_view content_type) {
    // This reuses the JSON builder for the body and then sets its own Content-Type, which
    // json_reply never adds.
    Reply reply = json_reply(status, std::move(body));
    reply.headers.emplace_back("Content-Type", std::string(content_type));
    return reply;
}

Reply error_reply(unsigned status, std::string_view code, std::string_view message) {
    // ordered_json keeps keys in insertion order, so the body always reads status, error, then
    // message.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["status"] = "error";
    body["error"] = std::string(code);
    body["message"] = std::string(message);
    return json_reply(status, body.dump());
}

}  // namespace obrix::http
