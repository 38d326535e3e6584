#include "accounts/login_service.hpp"

#include <algorithm>
#include <utility>

#include "accounts/identifier.hpp"

namespace obrix::accounts {
namespace {

// Failures of unknown names are counted under what was typed, folded the way lookups fold it,
// so that guessing at a name that does not exist is throttled exactly like a real one.
std::string throttle_key(const std::optional<Account>& account, std::string_view identifier) {
    if (account) {
        return "account:" + std::to_string(account->id);
    }
    identifier = trim_spaces(identifier);
    if (const auto phone = normalize_phone(identifier)) {
        return "phone:" + *phone;
    }
    std::string name(identifier);
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return "name:" + name;
}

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
    // No stored name or number is this long: refused before anything is looked up or counted.
    if (trim_spaces(identifier).size() > kMaxIdentifierBytes) {
        return result;
    }
    const std::optional<Account> account = store_.find_by_identifier(identifier);
    const std::string key = throttle_key(account, identifier);
    result.account_id = account ? std::optional(account->id) : std::nullopt;

    const LoginThrottle::Attempt attempt = throttle_.begin(key, client_address);
    if (attempt.refused_by != ThrottleBlock::None) {
        result.status = LoginStatus::Throttled;
        result.refused_by = attempt.refused_by;
        result.retry_after = attempt.retry_after;
        return result;
    }
    result.delay = attempt.delay;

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
