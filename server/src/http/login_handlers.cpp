#include "http/login_handlers.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "http/log.hpp"
#include "http/login_request.hpp"

namespace obrix::http {
namespace {

using nlohmann::ordered_json;

std::string who(const accounts::LoginResult& result) {
    return result.account_id ? "account " + std::to_string(*result.account_id)
                             : std::string("an unknown account");
}

Reply throttled(std::chrono::seconds retry_after) {
    const long minutes = static_cast<long>((retry_after.count() + 59) / 60);
    Reply reply = error_reply(
        429, "too_many_attempts",
        "로그인 시도가 너무 많습니다. " + std::to_string(minutes) + "분 후에 다시 시도해 주세요.");
    reply.headers.emplace_back("Retry-After", std::to_string(retry_after.count()));
    return reply;
}

Reply answer_for(const accounts::LoginResult& result) {
    switch (result.status) {
        case accounts::LoginStatus::Success: {
            ordered_json answer = ordered_json::object();
            answer["status"] = "success";
            answer["token"] = result.token;
            return json_reply(200, answer.dump());
        }
        case accounts::LoginStatus::BadCredentials:
            return error_reply(401, "invalid_credentials",
                               "아이디 또는 비밀번호가 올바르지 않습니다.");
        case accounts::LoginStatus::Inactive:
            return error_reply(403, "account_inactive", "비활성화되었거나 만료된 계정입니다.");
        case accounts::LoginStatus::Throttled:
            return throttled(result.retry_after);
    }
    return error_reply(500, "internal_error", "서버 내부 오류가 발생했습니다.");
}

void log_outcome(const accounts::LoginResult& result, const accounts::ThrottlePolicy& policy,
                 const std::string& from) {
    const std::string window = std::to_string(policy.window.count()) + " s";
    if (result.block_started.pair) {
        log_warning("sign-in blocked for " + who(result) + from + " for " + window + " after " +
                    std::to_string(policy.failures_per_pair) + " failures");
    }
    if (result.block_started.address) {
        log_warning("sign-in blocked for every account" + from + " for " + window + " after " +
                    std::to_string(policy.failures_per_address) + " failures");
    }
    switch (result.status) {
        case accounts::LoginStatus::Success:
            log_info("sign-in of " + who(result) + from);
            break;
        case accounts::LoginStatus::BadCredentials:
            log_info("sign-in refused, wrong credentials for " + who(result) + from);
            break;
        case accounts::LoginStatus::Inactive:
            log_info("sign-in refused, " + who(result) + " is disabled or expired" + from);
            break;
        case accounts::LoginStatus::Throttled:
            break;  // the block was logged once, when it began
    }
}

}  // namespace

Reply handle_login(const Request& request, accounts::LoginService& service,
                   SignInMetrics* metrics) {
    auto read = read_login_request(request.content_type, request.body);
    if (Reply* refusal = std::get_if<Reply>(&read)) {
        return std::move(*refusal);
    }
    const auto& [username, password] = std::get<LoginCredentials>(read);

    const accounts::LoginResult result = service.login(username, password, request.client_address);
    if (metrics != nullptr) {
        metrics->count(result);
    }
    log_outcome(result, service.throttle_policy(), " from " + std::string(request.client_address));
    Reply reply = answer_for(result);
    reply.delay = result.delay;
    return reply;
}

TelegramIdHandler::TelegramIdHandler(std::string_view telegram_id) {
    ordered_json answer = ordered_json::object();
    answer["telegram_id"] = std::string(telegram_id);
    reply_ = json_reply(200, answer.dump());
}

Reply TelegramIdHandler::operator()(const Request&) const {
    return reply_;
}

}  // namespace obrix::http
