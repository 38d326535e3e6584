// The record of one shoe as it grows: ties are pushes, turns count every hand, and each entry
// keeps the forecast made before its hand.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "baccarat/shoe.hpp"
#include "baccarat/shoe_dealer.hpp"
#include "strategies/shoe_analysis.hpp"

namespace obrix::strategies {
namespace {

using baccarat::Outcome;

constexpr Outcome P = Outcome::Player;
constexpr Outcome B = Outcome::Banker;
constexpr Outcome T = Outcome::Tie;

TEST(ShoeAnalysis, AnEmptyShoeForecastsTheLongRunShares) {
    const ShoeAnalysis analysis;
    for (const NextForecast& next : analysis.next()) {
        EXPECT_FALSE(next.rule_side.has_value());
        EXPECT_DOUBLE_EQ(next.forecast.player, 0.4932);
        EXPECT_EQ(next.forecast.pick, Side::Banker);
    }
    EXPECT_TRUE(analysis.history().empty());
}

TEST(ShoeAnalysis, TiesTakeATurnButNoEntry) {
    ShoeAnalysis analysis;
    std::vector<int> turns;
    for (const Outcome outcome : {P, B, T, T, B, P}) {
        const auto before = analysis.next();
        const auto added = analysis.record(outcome);
        if (outcome == T) {
            EXPECT_TRUE(added.empty());
            for (std::size_t i = 0; i < kStrategyCount; ++i) {
                EXPECT_EQ(analysis.next()[i].forecast.player, before[i].forecast.player);
            }
            continue;
        }
        ASSERT_EQ(added.size(), kStrategyCount);
        for (std::size_t i = 0; i < kStrategyCount; ++i) {
            EXPECT_EQ(added[i].strategy, i);
            EXPECT_EQ(added[i].forecast.player, before[i].forecast.player)
                << "the entry keeps the forecast made before the hand";
            EXPECT_EQ(added[i].correct, added[i].forecast.pick == added[i].actual);
        }
        turns.push_back(added.front().turn);
    }
    EXPECT_EQ(turns, (std::vector<int>{1, 2, 5, 6}));
    EXPECT_EQ(analysis.hands(), 6);
    EXPECT_EQ(analysis.decisions().size(), 4u);
    EXPECT_EQ(analysis.history().size(), 4 * kStrategyCount);
}

TEST(ShoeAnalysis, EntriesKeepWhatTheRuleBacked) {
    ShoeAnalysis analysis;
    for (const Outcome outcome : {P, B, B, T, P}) {
        analysis.record(outcome);
    }
    // Four decided hands. 연승법 had nothing to go on before the first, then backed P, B, B;
    // 퐁당법 the opposite; 배가법 stays on P, the first decision, after its misses.
    const std::vector<std::optional<Side>> follow = {std::nullopt, Side::Player, Side::Banker,
                                                     Side::Banker};
    const std::vector<std::optional<Side>> doubling = {std::nullopt, Side::Player, Side::Player,
                                                       Side::Player};
    const auto& history = analysis.history();
    ASSERT_EQ(history.size(), 4 * kStrategyCount);
    for (std::size_t hand = 0; hand < 4; ++hand) {
        const HistoryEntry* entries = &history[hand * kStrategyCount];
        EXPECT_EQ(entries[0].rule_side, follow[hand]) << hand;
        EXPECT_EQ(entries[1].rule_side,
                  follow[hand] ? std::optional(baccarat::opposite(*follow[hand])) : std::nullopt)
            << hand;
        EXPECT_EQ(entries[5].rule_side, doubling[hand]) << hand;
    }
    EXPECT_EQ(analysis.next()[5].rule_side, Side::Player);
}

TEST(ShoeAnalysis, TheRecordNeverTurnsTheShownSide) {
    // A long streak of Banker: 연승법 hits every time and 퐁당법 misses every time, yet each
    // keeps showing its own side at the same numbers as on the first hand it had one.
    ShoeAnalysis analysis;
    analysis.record(B);
    const NextForecast streak_first = analysis.next()[0];
    const NextForecast chop_first = analysis.next()[1];
    for (int i = 0; i < 40; ++i) {
        analysis.record(B);
    }
    const NextForecast& streak = analysis.next()[0];
    const NextForecast& chop = analysis.next()[1];
    EXPECT_EQ(streak.rule_side, Side::Banker);
    EXPECT_EQ(streak.forecast.pick, Side::Banker);
    EXPECT_EQ(streak.forecast.banker, streak_first.forecast.banker);
    EXPECT_EQ(chop.rule_side, Side::Player);
    EXPECT_EQ(chop.forecast.pick, Side::Player);
    EXPECT_EQ(chop.forecast.player, chop_first.forecast.player);
}

TEST(ShoeAnalysis, FollowingAndOpposingTheLastDecisionShowOppositeSides) {
    // Over dealt shoes: whenever both have a pick, 연승법 and 퐁당법 show opposite sides, and
    // every strategy shows the side its rule backs.
    auto random = baccarat::ShuffleRandom::from_seed(8);
    std::size_t both_picked = 0;
    for (int shoe = 0; shoe < 50; ++shoe) {
        baccarat::ShoeDealer dealer(baccarat::Shoe::shuffled(random));
        ShoeAnalysis analysis;
        while (!dealer.finished()) {
            analysis.record(dealer.deal().outcome);
            const auto& next = analysis.next();
            for (const NextForecast& forecast : next) {
                if (forecast.rule_side) {
                    ASSERT_EQ(forecast.forecast.pick, *forecast.rule_side);
                }
            }
            if (next[0].rule_side && next[1].rule_side) {
                ++both_picked;
                ASSERT_NE(next[0].forecast.pick, next[1].forecast.pick);
            }
        }
    }
    EXPECT_GT(both_picked, 3000u);
}

}  // namespace
}  // namespace obrix::strategies
