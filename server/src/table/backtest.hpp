// Deals many shoes offline and tallies the outcomes and every forecaster's record (the six
// strategies, always Banker, the exact odds of the cards left), to show what each claim is worth.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "baccarat/shuffle_random.hpp"
#include "strategies/strategy_rules.hpp"
#include "table/backtest_reliability.hpp"

namespace obrix::table {

// What a forecaster said before each decided hand, and what came of it.
struct ForecastTally {
    std::uint64_t predictions = 0;      // decided hands it forecast
    std::uint64_t hits = 0;             // of those, how many the side it favoured won
    double stated = 0.0;                // sum of the probability it gave the side it favoured
    std::uint64_t favoured_player = 0;  // forecasts that favoured Player
    Reliability reliability;

    void add(Side favoured, double stated_probability, Side actual);
};

struct StrategyTally {
    ForecastTally shown;             // the map as the client reads it: its larger side
    std::uint64_t rule_picks = 0;    // decided hands for which the bare rule named a side
    std::uint64_t rule_hits = 0;     // of those, how many that side won
    std::uint64_t against_rule = 0;  // maps that favoured the other side than the rule named
};

struct BacktestTotals {
    std::uint64_t shoes = 0;
    std::uint64_t hands = 0;
    std::uint64_t player = 0;
    std::uint64_t banker = 0;
    std::uint64_t tie = 0;
    std::array<StrategyTally, strategies::kStrategyCount> strategies{};
    // Banker every hand, at its long-run share.
    ForecastTally always_banker;
    // The side the cards left in the shoe favour, at its exact probability among decided hands
    // (Banker when both are equal): the best any forecast could do here. Empty when not asked.
    ForecastTally exact_odds;
};

struct BacktestOptions {
    // The exact odds take most of the time: about 50 microseconds a hand.
    bool exact_odds = true;
    // Called after every shoe with the number of shoes dealt so far.
    std::function<void(std::uint64_t)> progress;
};

BacktestTotals run_backtest(std::uint64_t shoes, baccarat::ShuffleRandom& random,
                            const BacktestOptions& options = {});

}  // namespace obrix::table
