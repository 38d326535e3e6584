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

LoginResult LoginService::login(std::string_view identifier, std::string_view password,
                                std::string_view client_address) {
    LoginResult result;
    // No stored name or number is this long or holds a control character: refused before
    // anything is looked up or counted, whoever sends it, so the refusal tells nothing.
    const std::string_view typed = trim_spaces(identifier);
    if (typed.size() > kMaxIdentifierBytes || has_control_character(typed)) {
        return result;
    }
    // Counted under what was typed, before the look-up: a block or a wait depends on the
    // guesses alone, never on whether the name exists or which account a number belongs to.
    const LoginThrottle::Attempt attempt =
        throttle_.begin(throttle_identifier(typed), client_address);
    if (attempt.refused_by != ThrottleBlock::None) {
        result.status = LoginStatus::Throttled;
        result.refused_by = attempt.refused_by;
        result.retry_after = attempt.retry_after;
        return result;
    }
    result.delay = attempt.delay;

    const std::optional<Account> account = store_.find_by_identifier(typed);
    result.account_id = account ? std::optional(account->id) : std::nullopt;
    const bool password_ok =
        verifier_.verify(account ? std::optional(account->password_hash) : std::nullopt, password);
    if (!password_ok) {
        result.block_started = throttle_.failed(attempt);
        result.status = LoginStatus::BadCredentials;
        return result;
    }
    throttle_.succeeded(attempt);
    const SystemTime now = clock_();
    if (!account->usable_at(unix_seconds(now))) {
        result.status = LoginStatus::Inactive;
        return result;
    }
    result.status = LoginStatus::Success;
    result.token = signer_.issue(account->username, now);
    return result;
}

}  // namespace obrix::accounts
