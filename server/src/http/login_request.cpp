/*
 * Checks a sign-in body: the media type must be JSON, the body a JSON object, and the username and
 * password members strings. Each failure becomes a 415 or 400 error reply; success returns the two
 * strings as credentials.
 */
#include "http/login_request.hpp"

#include <nlohmann/json.hpp>

namespace obrix::http {
namespace {

using nlohmann::json;

// Media types are case-insensitive and may carry parameters ("; charset=utf-8").
bool is_json_media_type(std::string_view content_type) {
    // Keeps what comes before the first ';' (the whole string when there is none), drops spaces
    // and tabs, and lowercases ASCII letters, so " Application/JSON ; charset=utf-8" matches.
    const std::string_view media = content_type.substr(0, content_type.find(';'));
    std::string lowered;
    for (const char c : media) {
        if (c != ' ' && c != '\t') {
            lowered += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return lowered == "application/json";
}

}  // namespace

std::variant<LoginCredentials, Reply> read_login_request(std::string_view content_type,
                                                         std::string_view body) {
    if (!is_json_media_type(content_type)) {
        return error_reply(415, "unsupported_media_type",
                           "요청 본문은 application/json 형식이어야 합니다.");
    }
    // With exceptions off, malformed input yields a discarded value instead of throwing.
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) {
        return error_reply(400, "invalid_json", "요청 본문이 올바른 JSON이 아닙니다.");
    }
    if (!parsed.is_object()) {
        return error_reply(400, "invalid_body", "요청 본문은 JSON 객체여야 합니다.");
    }
    for (const char* member : {"username", "password"}) {
        const auto found = parsed.find(member);
        if (found == parsed.end() || !found->is_string()) {
            return error_reply(400, "invalid_body",
                               std::string("\"") + member + "\" 항목은 문자열이어야 합니다.");
        }
    }
    // The loop above proved both members are strings, so get_ref succeeds and the strings are
    // moved out rather than copied.
    return LoginCredentials{
        .username = std::move(parsed["username"].get_ref<std::string&>()),
        .password = std::move(parsed["password"].get_ref<std::string&>()),
    };
}

}  // namespace obrix::http
