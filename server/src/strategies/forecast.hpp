// Turns a strategy's pick into the probability map it reports: its own record in this shoe,
// shrunk towards the long-run share of the side it backs, so a lucky run never reads as an edge.
#pragma once

#include <optional>

#include "baccarat/outcome.hpp"

namespace obrix::strategies {

using baccarat::Side;

// Shares of decided hands in an eight-deck shoe (the combinatorial figures with ties left out).
inline constexpr double kBankerWinShare = 0.458597 / (0.458597 + 0.446247);
inline constexpr double kPlayerWinShare = 1.0 - kBankerWinShare;

// The prior is worth 200 decisions, about three shoes. Hands do not remember each other, so a
// hot run in one shoe is mostly luck; a weaker prior let the backtest's stated probabilities run
// two points above the hit rates they came true at (50 decisions: 52.6% stated, 50.2% won),
// while this one keeps them within about half a point.
inline constexpr double kPriorWeight = 200.0;

// Reported probabilities are rounded to this many parts, so that what goes on the wire and the
// side picked from it are the same numbers.
inline constexpr int kProbabilityScale = 10000;

constexpr double long_run_share(Side side) {
    return side == Side::Banker ? kBankerWinShare : kPlayerWinShare;
}

// How a rule has done in this shoe: the decided hands for which it named a side.
struct RuleRecord {
    int picks = 0;
    int hits = 0;
};

struct Forecast {
    double player = 0.0;
    double banker = 0.0;
    // The side the map favours: Player only when its probability is strictly the larger, which
    // is how the client reads a map.
    Side pick = Side::Banker;
};

// `side` is what the rule backs, or none when it has nothing to go on; then the long-run shares
// are the honest answer.
Forecast make_forecast(std::optional<Side> side, RuleRecord record);

}  // namespace obrix::strategies
