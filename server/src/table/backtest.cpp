#include "table/backtest.hpp"

#include "baccarat/shoe.hpp"
#include "baccarat/shoe_dealer.hpp"
#include "strategies/shoe_analysis.hpp"

namespace obrix::table {

BacktestTotals run_backtest(std::uint64_t shoes, baccarat::ShuffleRandom& random) {
    BacktestTotals totals;
    for (std::uint64_t s = 0; s < shoes; ++s) {
        baccarat::ShoeDealer dealer(baccarat::Shoe::shuffled(random));
        strategies::ShoeAnalysis analysis;
        while (!dealer.finished()) {
            const baccarat::Hand hand = dealer.deal();
            ++totals.hands;
            switch (hand.outcome) {
                case baccarat::Outcome::Player:
                    ++totals.player;
                    break;
                case baccarat::Outcome::Banker:
                    ++totals.banker;
                    break;
                case baccarat::Outcome::Tie:
                    ++totals.tie;
                    break;
            }
            for (const strategies::HistoryEntry& entry : analysis.record(hand.outcome)) {
                StrategyTally& tally = totals.strategies[entry.strategy];
                ++tally.predictions;
                tally.hits += entry.correct ? 1 : 0;
                tally.favoured_player += entry.forecast.pick == baccarat::Side::Player ? 1 : 0;
                tally.stated += entry.forecast.pick == baccarat::Side::Player
                                    ? entry.forecast.player
                                    : entry.forecast.banker;
            }
        }
        for (std::size_t i = 0; i < strategies::kStrategyCount; ++i) {
            totals.strategies[i].rule_picks += analysis.rule_records()[i].picks;
            totals.strategies[i].rule_hits += analysis.rule_records()[i].hits;
        }
        ++totals.shoes;
    }
    return totals;
}

}  // namespace obrix::table
