// Follows one shoe hand by hand: the six strategies' next forecasts and the record of every
// forecast made before a decided hand. It grows by one hand at a time; nothing is recomputed.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "baccarat/outcome.hpp"
#include "strategies/forecast.hpp"
#include "strategies/strategy_rules.hpp"

namespace obrix::strategies {

using baccarat::Outcome;

struct NextForecast {
    std::optional<Side> rule_side;  // what the rule backs; none when it has nothing to go on
    Forecast forecast;
};

// One strategy's forecast for one decided hand, and how it came out.
struct HistoryEntry {
    std::size_t strategy = 0;       // index into kStrategies
    std::optional<Side> rule_side;  // what the rule backed for this hand
    Forecast forecast;
    Side actual = Side::Banker;
    bool correct = false;
    int turn = 0;  // the hand's number in the shoe, ties included, from 1
};

class ShoeAnalysis {
public:
    ShoeAnalysis();

    // Adds one hand. A tie is a push: it takes a turn number but adds no entry and leaves the
    // forecasts as they were. Returns the entries this hand added, in strategy order.
    std::span<const HistoryEntry> record(Outcome outcome);

    const std::array<NextForecast, kStrategyCount>& next() const { return next_; }
    const std::vector<HistoryEntry>& history() const { return history_; }
    const std::vector<Side>& decisions() const { return decisions_; }
    int hands() const { return hands_; }

private:
    void refresh_forecasts();

    std::vector<Side> decisions_;
    std::array<NextForecast, kStrategyCount> next_{};
    std::vector<HistoryEntry> history_;
    int hands_ = 0;
};

}  // namespace obrix::strategies
