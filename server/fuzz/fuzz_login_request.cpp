// Fuzzes the reading of a sign-in request: the input's first line is the Content-Type, the
// rest the body. Every input must give either credentials the body really holds or a clean 4xx.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <variant>

#include "http/login_request.hpp"
#include "invariant.hpp"

namespace {

using nlohmann::json;
using obrix::fuzz::require;
using obrix::http::LoginCredentials;
using obrix::http::read_login_request;
using obrix::http::Reply;

void check_refusal(const Reply& refusal) {
    require(refusal.status == 400 || refusal.status == 415, "a refusal is a 400 or a 415");
    require(refusal.body != nullptr, "a refusal has a body");
    const json body = json::parse(*refusal.body, nullptr, false);
    require(body.is_object() && body.value("status", "") == "error" && body.contains("error") &&
                body["error"].is_string() && body.contains("message") &&
                body["message"].is_string(),
            "a refusal's body is the error object");
    require(refusal.headers.empty(), "a refusal adds no headers");
}

void check_credentials(const LoginCredentials& credentials, std::string_view body) {
    // Accepted only from a JSON object whose two members are exactly these strings.
    const json parsed = json::parse(body, nullptr, false);
    require(parsed.is_object(), "credentials come from a JSON object");
    require(parsed.contains("username") && parsed["username"] == credentials.username,
            "the user name is the body's");
    require(parsed.contains("password") && parsed["password"] == credentials.password,
            "the password is the body's");
    // Whatever is accepted can be written back and read again to the same (valid UTF-8).
    const json again = {{"username", credentials.username}, {"password", credentials.password}};
    const auto reread = read_login_request("application/json", again.dump());
    const auto* same = std::get_if<LoginCredentials>(&reread);
    require(same != nullptr && same->username == credentials.username &&
                same->password == credentials.password,
            "accepted credentials read back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string_view content_type =
        newline == std::string_view::npos ? input : input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const auto read = read_login_request(content_type, body);
    if (const auto* refusal = std::get_if<Reply>(&read)) {
        check_refusal(*refusal);
    } else {
        check_credentials(std::get<LoginCredentials>(read), body);
    }
    return 0;
}
