/*
 * Records a shoe hand by hand: each decided hand scores every strategy's standing forecast against
 * the result, then reruns the rules on the longer decision list for the next forecasts.
 */
#include "strategies/shoe_analysis.hpp"

namespace obrix::strategies {

ShoeAnalysis::ShoeAnalysis() {
    refresh_forecasts();
}

std::span<const HistoryEntry> ShoeAnalysis::record(Outcome outcome) {
    ++hands_;
    const std::optional<Side> decided = baccarat::decision_of(outcome);
    // A tie is still counted in hands_, so turns skip it: Banker, Tie, Player gives Player's
    // entries turn 3.
    if (!decided) {
        return {};
    }
    const std::size_t first_new = history_.size();
    for (std::size_t i = 0; i < kStrategyCount; ++i) {
        const NextForecast& made = next_[i];
        history_.push_back(HistoryEntry{
            .strategy = i,
            .rule_side = made.rule_side,
            .forecast = made.forecast,
            .actual = *decided,
            .correct = made.forecast.pick == *decided,
            .turn = hands_,
        });
    }
    decisions_.push_back(*decided);
    // Appended first, so the new forecasts include this hand.
    refresh_forecasts();
    return std::span<const HistoryEntry>(history_).subspan(first_new);
}

void ShoeAnalysis::refresh_forecasts() {
    for (std::size_t i = 0; i < kStrategyCount; ++i) {
        const std::optional<Side> side = kStrategies[i].rule(decisions_);
        next_[i] = NextForecast{side, make_forecast(side)};
    }
}

}  // namespace obrix::strategies
