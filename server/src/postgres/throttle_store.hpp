// The sign-in throttle's counters in PostgreSQL, so that guesses spread over several
// instances are counted as if they all hit one. Times are the instances' wall clocks, which
// must agree to within a second or so (NTP), as they must for the tokens anyway. It drops
// nothing before its time, so no kind of entry can crowd out another, and a block always holds.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "accounts/throttle_store.hpp"
#include "postgres/shared_connection.hpp"

namespace obrix::postgres {

class PostgresThrottleStore final : public accounts::ThrottleStore {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit PostgresThrottleStore(std::shared_ptr<SharedConnection> connection,
                                   Clock clock = std::chrono::system_clock::now);

    accounts::ThrottleCount add(const accounts::ThrottleKey& key, std::int64_t delta,
                                std::chrono::milliseconds ttl, std::int64_t limit) override;
    void put(const accounts::ThrottleKey& key, std::int64_t value,
             std::chrono::milliseconds ttl) override;
    accounts::Turn take_turn(const accounts::ThrottleKey& key,
                             const accounts::TurnSchedule& schedule) override;
    accounts::ThrottleCount peek(const accounts::ThrottleKey& key) override;
    void remove(const accounts::ThrottleKey& key) override;
    void prune() override;

private:
    // Milliseconds since the Unix epoch.
    std::int64_t now() const;
    accounts::ThrottleCount counted(std::string_view sql, std::vector<Param> params);

    std::shared_ptr<SharedConnection> connection_;
    Clock clock_;
};

}  // namespace obrix::postgres
