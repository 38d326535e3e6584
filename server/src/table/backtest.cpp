/*
 * Deals shoes one after another with a ShoeDealer and feeds each outcome to a ShoeAnalysis. Its
 * record call returns the history entries settled by that hand, and each one is scored into its
 * strategy's tally. Two baselines run beside them on decided hands only: always Banker at the
 * Banker share of make_forecast, and, when asked, the exact odds of the cards left, taken before
 * the deal. The totals count every hand, ties included, and progress is called once per shoe.
 */
#include "table/backtest.hpp"

#include <optional>

#include "baccarat/composition_odds.hpp"
#include "baccarat/shoe.hpp"
#include "baccarat/shoe_dealer.hpp"
#include "strategies/forecast.hpp"
#include "strategies/shoe_analysis.hpp"

namespace obrix::table {
namespace {

// The side the remaining cards favour, and the probability given to it; this is at least one half
// because the larger share is kept.
struct ExactForecast {
    Side favoured;
    double stated;
};

// Ties are pushes, so the exact odds are restated among decided hands, like every forecast.
ExactForecast exact_forecast(const baccarat::ShoeDealer& dealer) {
    const baccarat::OutcomeOdds odds = baccarat::composition_odds(dealer.remaining_values());
    // Normalising drops ties, for example banker 0.45 and player 0.44 give 0.45 / 0.89 ≈ 0.506, so
    // Banker is favoured at about 0.506.
    const double banker = odds.banker / (odds.banker + odds.player);
    return banker >= 0.5 ? ExactForecast{Side::Banker, banker}
                         : ExactForecast{Side::Player, 1.0 - banker};
}

}  // namespace

void ForecastTally::add(Side favoured, double stated_probability, Side actual) {
    const bool hit = favoured == actual;
    ++predictions;
    hits += hit ? 1 : 0;
    stated += stated_probability;
    favoured_player += favoured == Side::Player ? 1 : 0;
    reliability.add(favoured, stated_probability, hit);
}

BacktestTotals run_backtest(std::uint64_t shoes, baccarat::ShuffleRandom& random,
                            const BacktestOptions& options) {
    // Read once, this is the stated probability for the always-Banker baseline on every decided
    // hand of every shoe.
    const double banker_share = strategies::make_forecast(Side::Banker).banker;
    BacktestTotals totals;
    for (std::uint64_t s = 0; s < shoes; ++s) {
        baccarat::ShoeDealer dealer(baccarat::Shoe::shuffled(random));
        strategies::ShoeAnalysis analysis;
        while (!dealer.finished()) {
            std::optional<ExactForecast> exact;
            if (options.exact_odds) {
                // Taken before deal(), so the odds come from the cards still in the shoe ahead of
                // this hand, not after it.
                exact = exact_forecast(dealer);
            }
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
                const strategies::Forecast& forecast = entry.forecast;
                // The stated probability is the one the forecast gives the side it picked, so each
                // tally line pairs a pick with its own probability.
                tally.shown.add(forecast.pick,
                                forecast.pick == Side::Player ? forecast.player : forecast.banker,
                                entry.actual);
                // An entry whose bare rule named no side counts only in shown, not in the rule
                // counts.
                if (entry.rule_side) {
                    ++tally.rule_picks;
                    tally.rule_hits += *entry.rule_side == entry.actual ? 1 : 0;
                    tally.against_rule += *entry.rule_side != forecast.pick ? 1 : 0;
                }
            }
            // A tie gives no decision, so neither baseline scores it, and their prediction counts
            // stay at decided hands only.
            if (const auto decided = baccarat::decision_of(hand.outcome)) {
                totals.always_banker.add(Side::Banker, banker_share, *decided);
                if (exact) {
                    totals.exact_odds.add(exact->favoured, exact->stated, *decided);
                }
            }
        }
        ++totals.shoes;
        if (options.progress) {
            options.progress(totals.shoes);
        }
    }
    return totals;
}

}  // namespace obrix::table
