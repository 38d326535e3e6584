// Deals many shoes offline and tallies the outcomes and every strategy's record, to show what
// the table really pays and that no strategy moves the odds.
#pragma once

#include <array>
#include <cstdint>

#include "baccarat/shuffle_random.hpp"
#include "strategies/strategy_rules.hpp"

namespace obrix::table {

struct StrategyTally {
    std::uint64_t predictions = 0;      // decided hands it forecast
    std::uint64_t hits = 0;             // of those, how many the side its map favoured won
    double stated = 0.0;                // sum of the probability it gave the side it favoured
    std::uint64_t favoured_player = 0;  // forecasts whose map favoured Player
    std::uint64_t rule_picks = 0;       // decided hands for which the bare rule named a side
    std::uint64_t rule_hits = 0;        // of those, how many that side won
};

struct BacktestTotals {
    std::uint64_t shoes = 0;
    std::uint64_t hands = 0;
    std::uint64_t player = 0;
    std::uint64_t banker = 0;
    std::uint64_t tie = 0;
    std::array<StrategyTally, strategies::kStrategyCount> strategies{};
};

BacktestTotals run_backtest(std::uint64_t shoes, baccarat::ShuffleRandom& random);

}  // namespace obrix::table
