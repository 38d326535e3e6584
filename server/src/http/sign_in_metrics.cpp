/*
 * Maps each login result to one of five outcome counters. Separately, it bumps counters for a
 * delay taken and for each kind of throttle block the attempt began. write() emits these as three
 * Prometheus families with fixed label values. Because the checks are independent, one result can
 * raise an outcome, the delayed counter and several block counters at once.
 */
#include "http/sign_in_metrics.hpp"

#include <string_view>

namespace obrix::http {
namespace {

// The order must match the indexes outcome_index returns and the slots of outcomes_.
constexpr std::array<std::string_view, 5> kOutcomes = {"accepted", "refused", "inactive", "blocked",
                                                       "throttled"};

std::size_t outcome_index(const accounts::LoginResult& result) {
    switch (result.status) {
        case accounts::LoginStatus::Success:
            return 0;
        case accounts::LoginStatus::BadCredentials:
            return 1;
        case accounts::LoginStatus::Inactive:
            return 2;
        // Throttled results split on what refused them: an Allowance or Full refusal counts as
        // throttled (4), and any other block counts as blocked (3).
        case accounts::LoginStatus::Throttled:
            return result.refused_by == accounts::ThrottleBlock::Allowance ||
                           result.refused_by == accounts::ThrottleBlock::Full
                       ? 4
                       : 3;
    }
    // Reached only for a status value the switch does not list, which is then counted as refused.
    return 1;
}

}  // namespace

void SignInMetrics::count(const accounts::LoginResult& result) noexcept {
    outcomes_[outcome_index(result)].add();
    // This is counted apart from the outcome, so a delayed attempt that then succeeds shows under
    // both accepted and delayed.
    if (result.delay.count() > 0) {
        delayed_.add();
    }
    // The three block flags are checked separately, so one sign-in that starts pair, address and
    // network blocks raises all three counters.
    if (result.block_started.pair) {
        pair_blocks_.add();
    }
    if (result.block_started.address) {
        address_blocks_.add();
    }
    if (result.block_started.network) {
        network_blocks_.add();
    }
}

void SignInMetrics::write(metrics::Exposition& out) const {
    out.family("obrix_sign_ins_total", "counter",
               "Sign-ins by outcome: accepted; refused (unknown name or wrong password); "
               "inactive (right password, account disabled or expired); blocked (refused by a "
               "throttle block without a password check); throttled (refused without a password "
               "check for want of a turn of the account's allowance for new addresses).");
    for (std::size_t i = 0; i < kOutcomes.size(); ++i) {
        out.sample("obrix_sign_ins_total", {{"outcome", kOutcomes[i]}}, outcomes_[i].value());
    }
    out.family("obrix_sign_ins_delayed_total", "counter",
               "Sign-ins that waited for a turn of their account's allowance before their "
               "password check, whatever their outcome: the account was being tried from "
               "addresses that have not signed in to it.");
    out.sample("obrix_sign_ins_delayed_total", {}, delayed_.value());
    out.family("obrix_sign_in_blocks_started_total", "counter",
               "Throttle blocks begun: one account from one address, one address across every "
               "account, or one IPv6 /48 network across every account.");
    out.sample("obrix_sign_in_blocks_started_total", {{"scope", "account_from_address"}},
               pair_blocks_.value());
    out.sample("obrix_sign_in_blocks_started_total", {{"scope", "address"}},
               address_blocks_.value());
    out.sample("obrix_sign_in_blocks_started_total", {{"scope", "network"}},
               network_blocks_.value());
}

}  // namespace obrix::http
