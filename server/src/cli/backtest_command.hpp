// `obrix-server backtest --shoes N --seed S`: deals N shoes offline and reports the outcome
// shares against the published figures, every forecaster's hit rate and how its stated
// probabilities came true.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "table/backtest.hpp"

namespace obrix::cli {

// The report goes to `out`, a line for every tenth of a long run to `err`.
int run_backtest_command(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The report as text; pure, so its arithmetic can be tested on made-up totals.
std::string format_backtest_report(const table::BacktestTotals& totals, std::uint64_t seed);

// Published eight-deck shares (combinatorial analysis).
inline constexpr double kPublishedBanker = 0.458597;
inline constexpr double kPublishedPlayer = 0.446247;
inline constexpr double kPublishedTie = 0.095156;

std::string backtest_usage();

}  // namespace obrix::cli
