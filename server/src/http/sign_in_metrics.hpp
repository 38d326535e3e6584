// Sign-ins counted by how they ended, the throttle's blocks they started and those that waited
// for their account's turn, for the metrics page. Relaxed atomic counters: no lock on the way.
#pragma once

#include <array>

#include "accounts/login_service.hpp"
#include "metrics/exposition.hpp"
#include "metrics/instruments.hpp"

namespace obrix::http {

class SignInMetrics {
public:
    void count(const accounts::LoginResult& result) noexcept;

    // obrix_sign_ins_total{outcome}, obrix_sign_ins_delayed_total and
    // obrix_sign_in_blocks_started_total{scope}.
    void write(metrics::Exposition& out) const;

private:
    // accepted, refused (wrong name or password), inactive (disabled or expired), blocked
    // (refused by a throttle block before any password check), throttled (refused for want of
    // a turn of the account's allowance, or of room to count it, before any password check).
    std::array<metrics::Counter, 5> outcomes_;
    metrics::Counter delayed_;
    metrics::Counter pair_blocks_;
    metrics::Counter address_blocks_;
    metrics::Counter network_blocks_;
};

}  // namespace obrix::http
