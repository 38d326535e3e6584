#include "accounts/login_throttle.hpp"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "accounts/address_group.hpp"
#include "accounts/memory_throttle_store.hpp"

namespace obrix::accounts {
namespace {

std::vector<unsigned char> random_secret() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    std::vector<unsigned char> secret(crypto_generichash_KEYBYTES);
    randombytes_buf(secret.data(), secret.size());
    return secret;
}

// A store full of blocks empties as they end; a minute is long against the rate it can fill.
constexpr std::chrono::milliseconds kRetryWhenFull{60'000};

std::chrono::seconds whole_seconds(std::chrono::milliseconds remaining) {
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(remaining));
}

}  // namespace

std::vector<unsigned char> throttle_secret_from(const std::vector<unsigned char>& token_secret) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    static constexpr unsigned char kContext[] = "obrix sign-in throttle";
    std::vector<unsigned char> secret(crypto_generichash_KEYBYTES);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, secret.size());
    crypto_generichash_update(&state, kContext, sizeof kContext - 1);
    crypto_generichash_update(&state, token_secret.data(), token_secret.size());
    crypto_generichash_final(&state, secret.data(), secret.size());
    return secret;
}

LoginThrottle::LoginThrottle(ThrottlePolicy policy)
    : LoginThrottle(std::make_shared<MemoryThrottleStore>(), random_secret(), policy) {}

LoginThrottle::LoginThrottle(std::shared_ptr<ThrottleStore> store,
                             std::vector<unsigned char> hash_secret, ThrottlePolicy policy)
    : store_(std::move(store)), hash_secret_(std::move(hash_secret)), policy_(policy) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    if (hash_secret_.size() < crypto_generichash_KEYBYTES_MIN ||
        hash_secret_.size() > crypto_generichash_KEYBYTES_MAX) {
        throw std::invalid_argument("the throttle's hash secret must hold 16 to 64 bytes");
    }
}

LoginThrottle::~LoginThrottle() {
    sodium_memzero(hash_secret_.data(), hash_secret_.size());
}

ThrottleKey LoginThrottle::key(std::string_view kind, std::string_view account,
                               std::string_view address) const {
    std::string text;
    text.reserve(kind.size() + account.size() + address.size() + 2);
    text.append(kind).append(1, '\0').append(account).append(1, '\0').append(address);
    ThrottleKey out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), hash_secret_.data(), hash_secret_.size());
    return out;
}

std::chrono::milliseconds LoginThrottle::delay_for(std::int64_t account_failures) const {
    const std::int64_t over = account_failures - policy_.account_failures_before_delay;
    if (over < 0) {
        return std::chrono::milliseconds(0);
    }
    // Doubling from the first delay; past 16 doublings every sensible cap has been reached.
    const auto grown = policy_.first_delay * (std::int64_t{1} << std::min<std::int64_t>(over, 16));
    return std::min(grown, policy_.max_delay);
}

LoginThrottle::Attempt LoginThrottle::begin(std::string_view account, std::string_view address) {
    const std::string group = address_group(address);
    Attempt attempt;
    attempt.pair = key("pair", account, group);
    attempt.address = key("address", {}, group);
    attempt.account = key("account", account, {});
    attempt.trusted = key("trusted", account, group);

    const auto refuse = [&](ThrottleBlock block, std::chrono::milliseconds remaining) {
        attempt.refused_by = block;
        attempt.retry_after = whole_seconds(remaining);
        return attempt;
    };
    if (const ThrottleCount pair = store_->peek(attempt.pair);
        pair.value >= policy_.failures_per_pair) {
        return refuse(ThrottleBlock::Pair, pair.remaining);
    }
    if (const ThrottleCount from = store_->peek(attempt.address);
        from.value >= policy_.failures_per_address) {
        return refuse(ThrottleBlock::Address, from.remaining);
    }

    // Charged before the password is checked, and given back on success: attempts running
    // side by side see each other, so no more than the limit are ever checked.
    const ThrottleCount pair =
        store_->add(attempt.pair, 1, policy_.window, policy_.failures_per_pair);
    const ThrottleCount from =
        store_->add(attempt.address, 1, policy_.window, policy_.failures_per_address);
    const auto give_back = [&] {
        store_->add(attempt.pair, -1, policy_.window, policy_.failures_per_pair);
        store_->add(attempt.address, -1, policy_.window, policy_.failures_per_address);
    };
    if (!pair.counted || !from.counted) {
        give_back();
        return refuse(ThrottleBlock::Full, kRetryWhenFull);
    }
    if (pair.value > policy_.failures_per_pair || from.value > policy_.failures_per_address) {
        give_back();
        return pair.value > policy_.failures_per_pair
                   ? refuse(ThrottleBlock::Pair, pair.remaining)
                   : refuse(ThrottleBlock::Address, from.remaining);
    }
    attempt.pair_failures = pair.value;
    attempt.address_failures = from.value;

    attempt.trusted_address = store_->peek(attempt.trusted).value > 0;
    if (!attempt.trusted_address) {
        attempt.delay = delay_for(store_->peek(attempt.account).value);
    }
    return attempt;
}

LoginThrottle::Started LoginThrottle::failed(const Attempt& attempt) {
    // The owner's own typing mistakes from a trusted address do not slow the account down.
    if (!attempt.trusted_address) {
        store_->add(attempt.account, 1, policy_.window, policy_.account_failures_before_delay);
    }
    return Started{
        .pair = attempt.pair_failures == policy_.failures_per_pair,
        .address = attempt.address_failures == policy_.failures_per_address,
    };
}

void LoginThrottle::succeeded(const Attempt& attempt) {
    store_->remove(attempt.pair);
    store_->add(attempt.address, -1, policy_.window, policy_.failures_per_address);
    store_->put(attempt.trusted, 1, policy_.trusted_for);
}

}  // namespace obrix::accounts
