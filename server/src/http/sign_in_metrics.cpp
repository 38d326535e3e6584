#include "http/sign_in_metrics.hpp"

#include <string_view>

namespace obrix::http {
namespace {

constexpr std::array<std::string_view, 4> kOutcomes = {"accepted", "refused", "inactive",
                                                       "blocked"};

std::size_t outcome_index(accounts::LoginStatus status) {
    switch (status) {
        case accounts::LoginStatus::Success:
            return 0;
        case accounts::LoginStatus::BadCredentials:
            return 1;
        case accounts::LoginStatus::Inactive:
            return 2;
        case accounts::LoginStatus::Throttled:
            return 3;
    }
    return 1;
}

}  // namespace

void SignInMetrics::count(const accounts::LoginResult& result) noexcept {
    outcomes_[outcome_index(result.status)].add();
    if (result.delay.count() > 0) {
        delayed_.add();
    }
    if (result.block_started.pair) {
        pair_blocks_.add();
    }
    if (result.block_started.address) {
        address_blocks_.add();
    }
}

void SignInMetrics::write(metrics::Exposition& out) const {
    out.family("obrix_sign_ins_total", "counter",
               "Sign-ins by outcome: accepted; refused (unknown name or wrong password); "
               "inactive (right password, account disabled or expired); blocked (refused by a "
               "throttle block without a password check).");
    for (std::size_t i = 0; i < kOutcomes.size(); ++i) {
        out.sample("obrix_sign_ins_total", {{"outcome", kOutcomes[i]}}, outcomes_[i].value());
    }
    out.family("obrix_sign_ins_delayed_total", "counter",
               "Sign-ins whose answer the throttle held back, whatever their outcome: their "
               "account kept failing from addresses it has not signed in from.");
    out.sample("obrix_sign_ins_delayed_total", {}, delayed_.value());
    out.family("obrix_sign_in_blocks_started_total", "counter",
               "Throttle blocks begun: one account from one address, or one address across "
               "every account.");
    out.sample("obrix_sign_in_blocks_started_total", {{"scope", "account_from_address"}},
               pair_blocks_.value());
    out.sample("obrix_sign_in_blocks_started_total", {{"scope", "address"}},
               address_blocks_.value());
}

}  // namespace obrix::http
