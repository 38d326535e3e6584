#include "postgres/throttle_store.hpp"

#include <algorithm>
#include <optional>

namespace obrix::postgres {
namespace {

using accounts::ThrottleCount;

// A new or expired counter starts at the delta with a fresh lifetime; a live one adds to its
// value, never below zero, and keeps its expiry. One statement, so concurrent adds from any
// number of instances all count.
constexpr std::string_view kAdd = R"(
INSERT INTO throttle_counters AS c (key, value, expires_at) VALUES ($1, $2, $3::bigint + $4::bigint)
ON CONFLICT (key) DO UPDATE SET
    value = CASE WHEN c.expires_at <= $3 THEN EXCLUDED.value
                 ELSE GREATEST(c.value + EXCLUDED.value, 0) END,
    expires_at = CASE WHEN c.expires_at <= $3 THEN EXCLUDED.expires_at ELSE c.expires_at END
RETURNING value, expires_at - $3)";

// Giving back never creates a counter.
constexpr std::string_view kGiveBack =
    "UPDATE throttle_counters SET value = GREATEST(value + $2, 0) "
    "WHERE key = $1 AND expires_at > $3 RETURNING value, expires_at - $3";

constexpr std::string_view kPut =
    "INSERT INTO throttle_counters (key, value, expires_at) VALUES ($1, $2, $3::bigint + "
    "$4::bigint) "
    "ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value, expires_at = EXCLUDED.expires_at";

// A turn: the row's expiry is when its schedule would be idle again; a turn is taken from
// there, `burst` of them ahead of it ($4 is the spacing times burst - 1), unless it is further
// off than the longest wait ($5), which leaves the row as it was and returns nothing.
constexpr std::string_view kTakeTurn = R"(
INSERT INTO throttle_counters AS c (key, value, expires_at) VALUES ($1, 1, $2::bigint + $3::bigint)
ON CONFLICT (key) DO UPDATE SET
    value = CASE WHEN c.expires_at <= $2 THEN 1 ELSE c.value + 1 END,
    expires_at = GREATEST(c.expires_at, $2) + $3
WHERE GREATEST(c.expires_at, $2) - $4 - $2 <= $5
RETURNING GREATEST(expires_at - $3 - $4 - $2, 0))";

constexpr std::string_view kPeek =
    "SELECT value, expires_at - $2 FROM throttle_counters WHERE key = $1 AND expires_at > $2";

constexpr std::string_view kRemove = "DELETE FROM throttle_counters WHERE key = $1";
constexpr std::string_view kPrune = "DELETE FROM throttle_counters WHERE expires_at <= $1";

// bytea in PostgreSQL's hex input form.
Param key_param(const accounts::ThrottleKey& key) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text = "\\x";
    for (const unsigned char byte : key) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0xF];
    }
    return text;
}

}  // namespace

PostgresThrottleStore::PostgresThrottleStore(std::shared_ptr<SharedConnection> connection,
                                             Clock clock)
    : connection_(std::move(connection)), clock_(std::move(clock)) {}

std::int64_t PostgresThrottleStore::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch())
        .count();
}

ThrottleCount PostgresThrottleStore::counted(std::string_view sql, std::vector<Param> params) {
    // Repeated after a lost connection: at worst a failure is counted twice, which errs on
    // the side of the throttle.
    return connection_->use(
        [&](Connection& connection) {
            const Result rows = connection.run(sql, params);
            if (rows.rows() == 0) {
                return ThrottleCount{};
            }
            return ThrottleCount{rows.integer(0, 0), std::chrono::milliseconds(rows.integer(0, 1))};
        },
        true);
}

ThrottleCount PostgresThrottleStore::add(const accounts::ThrottleKey& key, std::int64_t delta,
                                         std::chrono::milliseconds ttl, std::int64_t /*limit*/) {
    if (delta > 0) {
        return counted(kAdd, {key_param(key), param(delta), param(now()),
                              param(static_cast<std::int64_t>(ttl.count()))});
    }
    return counted(kGiveBack, {key_param(key), param(delta), param(now())});
}

void PostgresThrottleStore::put(const accounts::ThrottleKey& key, std::int64_t value,
                                std::chrono::milliseconds ttl) {
    connection_->use(
        [&](Connection& connection) {
            connection.run(kPut, {key_param(key), param(value), param(now()),
                                  param(static_cast<std::int64_t>(ttl.count()))});
        },
        true);
}

accounts::Turn PostgresThrottleStore::take_turn(const accounts::ThrottleKey& key,
                                                const accounts::TurnSchedule& schedule) {
    const std::int64_t ahead = schedule.spacing.count() * (schedule.burst - 1);
    const std::int64_t at = now();
    const auto taken = connection_->use(
        [&](Connection& connection) -> std::optional<std::int64_t> {
            const Result rows = connection.run(
                kTakeTurn,
                {key_param(key), param(at), param(std::int64_t{schedule.spacing.count()}),
                 param(ahead), param(std::int64_t{schedule.longest_wait.count()})});
            if (rows.rows() == 0) {
                return std::nullopt;
            }
            return rows.integer(0, 0);
        },
        // Repeated after a lost connection: at worst two turns are taken, which errs on the
        // side of the throttle.
        true);
    if (taken) {
        return accounts::Turn{.taken = true, .wait = std::chrono::milliseconds(*taken)};
    }
    const auto idle_in = peek(key).remaining.count();
    return accounts::Turn{.taken = false,
                          .wait = std::chrono::milliseconds(std::max<std::int64_t>(
                              1, idle_in - ahead - schedule.longest_wait.count()))};
}

ThrottleCount PostgresThrottleStore::peek(const accounts::ThrottleKey& key) {
    return counted(kPeek, {key_param(key), param(now())});
}

void PostgresThrottleStore::remove(const accounts::ThrottleKey& key) {
    connection_->use([&](Connection& connection) { connection.run(kRemove, {key_param(key)}); },
                     true);
}

void PostgresThrottleStore::prune() {
    connection_->use([&](Connection& connection) { connection.run(kPrune, {param(now())}); }, true);
}

}  // namespace obrix::postgres
