/*
 * Turns a sign-in attempt into hashed store keys and applies the throttle's rules over a
 * ThrottleStore. begin first peeks each applicable scope's counter, then charges them, then takes
 * the account's turn unless the address is marked trusted. failed reports which blocks a failure
 * has just reached. succeeded clears the pair counter, takes back the other charges and marks the
 * address as trusted. failed and succeeded take the Attempt that begin returned, and the store
 * only ever sees keys hashed with hash_secret_, never names or addresses.
 */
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
    // sodium_init returns 1 when libsodium is already initialised, so only a negative result is an
    // error, and calling it again does no harm.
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
    // The wait is rounded up and never below one second: 1500 ms gives 2 s and 0 ms gives 1 s, so
    // a client is never told to retry at once.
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
    // The context text goes in first, without its terminating NUL, and the token secret after it,
    // in an unkeyed hash, so the store's keys never rest on the token secret itself.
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
    // crypto_generichash accepts a key only within these bounds.
    if (hash_secret_.size() < crypto_generichash_KEYBYTES_MIN ||
        hash_secret_.size() > crypto_generichash_KEYBYTES_MAX) {
        throw std::invalid_argument("the throttle's hash secret must hold 16 to 64 bytes");
    }
}

LoginThrottle::~LoginThrottle() {
    // The key is zeroed before the vector frees it.
    sodium_memzero(hash_secret_.data(), hash_secret_.size());
}

ThrottleKey LoginThrottle::key(std::string_view kind, std::string_view account,
                               std::string_view address) const {
    std::string text;
    text.reserve(kind.size() + account.size() + address.size() + 2);
    // The NUL separators keep the fields apart: account "ab" with address "c" hashes differently
    // from account "a" with address "bc".
    text.append(kind).append(1, '\0').append(account).append(1, '\0').append(address);
    ThrottleKey out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size(), hash_secret_.data(), hash_secret_.size());
    return out;
}

int LoginThrottle::limit(Scope scope) const {
    switch (scope) {
        case kPair:
            return policy_.failures_per_pair;
        case kAddress:
            return policy_.failures_per_address;
        case kNetwork:
        // kNetwork and kScopes fall through to the network limit after the switch, so every
        // enumerator yields a limit.
        case kScopes:
            break;
    }
    return policy_.failures_per_network;
}

// Takes back the charges of the first `scopes` scopes.
void LoginThrottle::give_back(const Attempt& attempt, std::size_t scopes) {
    for (std::size_t i = 0; i < scopes; ++i) {
        // Only scopes that applied were charged, and the network scope never applies for IPv4.
        if (attempt.applies[i]) {
            const auto scope = static_cast<Scope>(i);
            store_->add(attempt.counters[i], -1, policy_.window, limit(scope));
        }
    }
}

LoginThrottle::Attempt LoginThrottle::begin(std::string_view account, std::string_view address) {
    const std::string group = address_group(address);
    const std::string network = address_network(address);
    Attempt attempt;
    // The pair and address keys use the group, so every address in one IPv6 /64 shares them.
    attempt.counters[kPair] = key("pair", account, group);
    attempt.counters[kAddress] = key("address", {}, group);
    attempt.counters[kNetwork] = key("network", {}, network);
    // address_network is empty for IPv4 and for text that is no address, so only IPv6 is counted
    // by network.
    attempt.applies = {true, true, !network.empty()};
    attempt.trusted = key("trusted", account, group);
    // The turns key holds no address, so every untrusted address guessing at one account shares
    // its schedule.
    attempt.turns = key("turns", account, {});
    static constexpr std::array<ThrottleBlock, kScopes> kBlockOf = {
        ThrottleBlock::Pair, ThrottleBlock::Address, ThrottleBlock::Network};

    const auto refuse = [&](ThrottleBlock block, std::chrono::milliseconds remaining) {
        attempt.refused_by = block;
        attempt.retry_after = whole_seconds(remaining);
        return attempt;
    };
    for (std::size_t i = 0; i < kScopes; ++i) {
        if (!attempt.applies[i]) {
            continue;
        }
        if (const ThrottleCount so_far = store_->peek(attempt.counters[i]);
            so_far.value >= limit(static_cast<Scope>(i))) {
            return refuse(kBlockOf[i], so_far.remaining);
        }
    }

    // Charged before the password is checked, and given back on success: attempts running
    // side by side see each other, so no more than the limit are ever checked.
    for (std::size_t i = 0; i < kScopes; ++i) {
        if (!attempt.applies[i]) {
            continue;
        }
        const auto scope = static_cast<Scope>(i);
        const ThrottleCount charged =
            store_->add(attempt.counters[i], 1, policy_.window, limit(scope));
        if (!charged.counted) {
            // Only the scopes before i are taken back, because this one was not counted.
            give_back(attempt, i);
            return refuse(ThrottleBlock::Full, kRetryWhenFull);
        }
        // Another attempt may have charged after the peek: with a limit of 5 and the count already
        // at 5, this add returns 6, so scopes 0 to i are taken back and the attempt is refused.
        if (charged.value > limit(scope)) {
            give_back(attempt, i + 1);
            return refuse(kBlockOf[i], charged.remaining);
        }
        // Kept so that failed can tell whether this attempt's charge is the one that reached the
        // limit.
        attempt.failures[i] = charged.value;
    }

    // Before any hashing, the account's turn, shared by every address it has not signed in
    // from: however many of them guess, they get no more checks than its allowance.
    attempt.trusted_address = store_->peek(attempt.trusted).value > 0;
    if (!attempt.trusted_address) {
        const Turn turn = store_->take_turn(attempt.turns, policy_.allowance);
        if (!turn.taken) {
            // No password will be checked, so every charge is taken back.
            give_back(attempt, kScopes);
            return refuse(ThrottleBlock::Allowance, turn.wait);
        }
        attempt.delay = turn.wait;
    }
    return attempt;
}

LoginThrottle::Started LoginThrottle::failed(const Attempt& attempt) {
    const auto started = [&](Scope scope) {
        // Only the charge equal to the limit reports a block: with a pair limit of 5, the fifth
        // failure reports it, and a sixth attempt is refused in begin.
        return attempt.applies[scope] && attempt.failures[scope] == limit(scope);
    };
    return Started{
        .pair = started(kPair), .address = started(kAddress), .network = started(kNetwork)};
}

void LoginThrottle::succeeded(const Attempt& attempt) {
    // The pair counter is dropped entirely, while address and network only lose this attempt's
    // charge, so failures against other accounts stay counted.
    store_->remove(attempt.counters[kPair]);
    for (const Scope scope : {kAddress, kNetwork}) {
        if (attempt.applies[scope]) {
            store_->add(attempt.counters[scope], -1, policy_.window, limit(scope));
        }
    }
    // The mark is written with its own lifetime, restarting trusted_for on each success.
    store_->put(attempt.trusted, 1, policy_.trusted_for);
}

}  // namespace obrix::accounts
