#include "accounts/login_throttle.hpp"

#include <algorithm>

namespace obrix::accounts {

LoginThrottle::LoginThrottle(ThrottlePolicy policy) : policy_(policy) {}

std::optional<std::chrono::seconds> LoginThrottle::wait_for(const Table& table,
                                                            std::string_view key, int limit,
                                                            Time now) const {
    const auto found = table.find(std::string(key));
    if (found == table.end() || static_cast<int>(found->second.size()) < limit) {
        return std::nullopt;
    }
    // Only the newest `limit` failures are kept; the block lasts until the oldest leaves.
    const Time free_at = found->second.front() + policy_.window;
    if (free_at <= now) {
        return std::nullopt;
    }
    const auto wait = std::chrono::ceil<std::chrono::seconds>(free_at - now);
    return std::max(wait, std::chrono::seconds(1));
}

std::optional<std::chrono::seconds> LoginThrottle::blocked(std::string_view account,
                                                           std::string_view address,
                                                           Time now) const {
    std::lock_guard lock(mutex_);
    const auto by_account = wait_for(accounts_, account, policy_.failures_per_account, now);
    const auto by_address = wait_for(addresses_, address, policy_.failures_per_address, now);
    if (by_account && by_address) {
        return std::max(*by_account, *by_address);
    }
    return by_account ? by_account : by_address;
}

void LoginThrottle::add(Table& table, std::string_view key, int limit, Time now) {
    auto found = table.find(std::string(key));
    if (found == table.end()) {
        if (table.size() >= policy_.max_keys) {
            std::erase_if(table, [&](const auto& item) {
                return item.second.back() + policy_.window <= now;
            });
            if (table.size() >= policy_.max_keys) {
                return;
            }
        }
        found = table.emplace(std::string(key), Failures{}).first;
    }
    Failures& failures = found->second;
    failures.push_back(now);
    while (static_cast<int>(failures.size()) > limit) {
        failures.pop_front();
    }
}

void LoginThrottle::record_failure(std::string_view account, std::string_view address, Time now) {
    std::lock_guard lock(mutex_);
    add(accounts_, account, policy_.failures_per_account, now);
    add(addresses_, address, policy_.failures_per_address, now);
}

void LoginThrottle::record_success(std::string_view account) {
    std::lock_guard lock(mutex_);
    accounts_.erase(std::string(account));
}

}  // namespace obrix::accounts
