/*
 * Turns a sign-in POST into a reply. The body is read into credentials, and the login service then
 * either refuses the attempt or admits it. An admitted attempt has its password checked at once
 * or, when the service asks for a delay, in a continuation the reply carries. Every sign-in that
 * ends goes through finish, which counts it in the optional metrics, logs it and maps its status
 * to an HTTP answer. TelegramIdHandler holds a JSON reply built once from the configured ID and
 * returns a copy of it for each request.
 */
#include "http/login_handlers.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <variant>

#include "accounts/address_group.hpp"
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
    // Rounds up to whole minutes for the message: 61 s gives (61 + 59) / 60 = 2 minutes and 60 s
    // gives 1, while Retry-After keeps the exact seconds.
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
    // Reached only for a status value outside the four cases above.
    return error_reply(500, "internal_error", "서버 내부 오류가 발생했습니다.");
}

void log_outcome(const accounts::LoginResult& result, const accounts::ThrottlePolicy& policy,
                 std::string_view client) {
    const std::string from = " from " + std::string(client);
    const std::string window = std::to_string(policy.window.count()) + " s";
    // The three block flags are checked independently, so one result can log up to three blocks,
    // each only on the attempt that began it.
    if (result.block_started.pair) {
        log_warning("sign-in blocked for " + who(result) + from + " for " + window + " after " +
                    std::to_string(policy.failures_per_pair) + " failures");
    }
    if (result.block_started.address) {
        log_warning("sign-in blocked for every account" + from + " for " + window + " after " +
                    std::to_string(policy.failures_per_address) + " failures");
    }
    if (result.block_started.network) {
        log_warning("sign-in blocked for every account from " + accounts::address_network(client) +
                    " (the last failure" + from + ") for " + window + " after " +
                    std::to_string(policy.failures_per_network) + " failures");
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
            break;  // the block was logged once, when it began; refusals are counted
    }
}

// Counts, logs and answers a sign-in that has ended.
Reply finish(const accounts::LoginResult& result, const accounts::LoginService& service,
             SignInMetrics* metrics, std::string_view client) {
    // Metrics are optional; without them the sign-in is still logged and answered.
    if (metrics != nullptr) {
        metrics->count(result);
    }
    log_outcome(result, service.throttle_policy(), client);
    return answer_for(result);
}

}  // namespace

Reply handle_login(const Request& request, accounts::LoginService& service,
                   SignInMetrics* metrics) {
    auto read = read_login_request(request.content_type, request.body);
    if (Reply* refusal = std::get_if<Reply>(&read)) {
        return std::move(*refusal);
    }
    // Binds by reference into the variant, so username and password can be moved into the delayed
    // continuation below.
    auto& [username, password] = std::get<LoginCredentials>(read);

    // admit returns either a finished LoginResult, which is answered as it is, or an Attempt whose
    // password still needs checking.
    auto admitted = service.admit(username, request.client_address);
    if (const auto* refused = std::get_if<accounts::LoginResult>(&admitted)) {
        return finish(*refused, service, metrics, request.client_address);
    }
    const auto& attempt = std::get<accounts::LoginThrottle::Attempt>(admitted);
    // A zero or negative delay means the account's turn has come, so the password is checked
    // within this call.
    if (attempt.delay.count() <= 0) {
        return finish(service.check(attempt, username, password), service, metrics,
                      request.client_address);
    }
    // The account's turn is still to come: the server waits for it holding no thread, then
    // checks the password.
    Reply wait;
    wait.delay = attempt.delay;
    // service is captured by reference, so the LoginService must outlive the reply until the
    // continuation runs. The attempt and credentials are copied or moved in, and the client
    // address is copied into a std::string, so the continuation does not depend on request.
    wait.then = [&service, metrics, attempt, username = std::move(username),
                 password = std::move(password), client = std::string(request.client_address)] {
        return finish(service.check(attempt, username, password), service, metrics, client);
    };
    return wait;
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
