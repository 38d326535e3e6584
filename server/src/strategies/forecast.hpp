// Turns the side a strategy's rule backs into the probability map it reports. No rule changes
// the odds of a hand, so the map states the long-run share of the side and never the rule's luck.
#pragma once

#include <optional>

#include "baccarat/outcome.hpp"

namespace obrix::strategies {

using baccarat::Side;

// Shares of decided hands in an eight-deck shoe (the combinatorial figures with ties left out).
inline constexpr double kBankerWinShare = 0.458597 / (0.458597 + 0.446247);
inline constexpr double kPlayerWinShare = 1.0 - kBankerWinShare;

// Reported probabilities are rounded to this many parts, so that what goes on the wire and the
// side picked from it are the same numbers.
inline constexpr int kProbabilityScale = 10000;

constexpr double long_run_share(Side side) {
    return side == Side::Banker ? kBankerWinShare : kPlayerWinShare;
}

struct Forecast {
    double player = 0.0;
    double banker = 0.0;
    // The side the map favours: Player only when its probability is strictly the larger, which
    // is how the client reads a map.
    Side pick = Side::Banker;
};

// The map for a rule that backs `side`, or has nothing to go on (none):
// - Banker, or none: the long-run shares, Player 0.4932 and Banker 0.5068. Backtests confirm
//   them for every strategy; a rule's record in the shoe says nothing about the next hand.
// - Player: the client shows the larger side, and Player's honest 0.4932 would show Banker,
//   so the map states the least that still shows Player: 0.5001 against 0.4999. This one
//   number is over-stated, by 0.69 points, so that the strategy's own side is what is shown.
Forecast make_forecast(std::optional<Side> side);

}  // namespace obrix::strategies
