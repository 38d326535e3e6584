#include "accounts/login_service.hpp"

#include <utility>

#include "accounts/identifier.hpp"

namespace obrix::accounts {
namespace {

std::int64_t unix_seconds(SystemTime time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

LoginService::LoginService(AccountStore& store, PasswordVerifier& verifier,
                           const TokenSigner& signer, LoginThrottle& throttle, Clock clock)
    : store_(store),
      verifier_(verifier),
      signer_(signer),
      throttle_(throttle),
      clock_(std::move(clock)) {}

std::variant<LoginResult, LoginThrottle::Attempt> LoginService::admit(
    std::string_view identifier, std::string_view client_address) {
    LoginResult refused;
    // No stored name or number is this long or holds a control character: refused before
    // anything is looked up or counted, whoever sends it, so the refusal tells nothing.
    const std::string_view typed = trim_spaces(identifier);
    if (typed.size() > kMaxIdentifierBytes || has_control_character(typed)) {
        return refused;
    }
    // Counted under what was typed, before the look-up: a block or a wait depends on the
    // guesses alone, never on whether the name exists or which account a number belongs to.
    LoginThrottle::Attempt attempt = throttle_.begin(throttle_identifier(typed), client_address);
    if (attempt.refused_by != ThrottleBlock::None) {
        refused.status = LoginStatus::Throttled;
        refused.refused_by = attempt.refused_by;
        refused.retry_after = attempt.retry_after;
        return refused;
    }
    return attempt;
}

LoginResult LoginService::check(const LoginThrottle::Attempt& admitted, std::string_view identifier,
                                std::string_view password) {
    LoginResult result;
    result.delay = admitted.delay;
    const std::optional<Account> account = store_.find_by_identifier(trim_spaces(identifier));
    result.account_id = account ? std::optional(account->id) : std::nullopt;
    const bool password_ok =
        verifier_.verify(account ? std::optional(account->password_hash) : std::nullopt, password);
    if (!password_ok) {
        result.block_started = throttle_.failed(admitted);
        result.status = LoginStatus::BadCredentials;
        return result;
    }
    throttle_.succeeded(admitted);
    const SystemTime now = clock_();
    if (!account->usable_at(unix_seconds(now))) {
        result.status = LoginStatus::Inactive;
        return result;
    }
    result.status = LoginStatus::Success;
    result.token = signer_.issue(account->username, now);
    return result;
}

LoginResult LoginService::login(std::string_view identifier, std::string_view password,
                                std::string_view client_address) {
    auto admitted = admit(identifier, client_address);
    if (LoginResult* refused = std::get_if<LoginResult>(&admitted)) {
        return std::move(*refused);
    }
    return check(std::get<LoginThrottle::Attempt>(admitted), identifier, password);
}

}  // namespace obrix::accounts
