// Counts failed sign-ins per account and per client address over a sliding window, and says
// for how long a key is blocked once it has failed too often. Pure: the caller passes the time.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace obrix::accounts {

struct ThrottlePolicy {
    int failures_per_account = 5;
    int failures_per_address = 20;
    std::chrono::seconds window{15 * 60};
    // Beyond this many keys of one kind, new keys are not tracked, so a flood of invented
    // user names cannot exhaust memory; the per-address count still applies to the flood.
    std::size_t max_keys = 100000;
};

class LoginThrottle {
public:
    using Time = std::chrono::system_clock::time_point;

    explicit LoginThrottle(ThrottlePolicy policy = {});

    // How long until `account` or `address` may try again; none when neither is blocked.
    std::optional<std::chrono::seconds> blocked(std::string_view account, std::string_view address,
                                                Time now) const;
    void record_failure(std::string_view account, std::string_view address, Time now);
    // A correct password wipes the account's count; the address keeps its own.
    void record_success(std::string_view account);

private:
    using Failures = std::deque<Time>;
    using Table = std::unordered_map<std::string, Failures>;

    std::optional<std::chrono::seconds> wait_for(const Table& table, std::string_view key,
                                                 int limit, Time now) const;
    void add(Table& table, std::string_view key, int limit, Time now);

    ThrottlePolicy policy_;
    mutable std::mutex mutex_;
    Table accounts_;
    Table addresses_;
};

}  // namespace obrix::accounts
