// The record of one shoe as it grows: ties are pushes, turns count every hand, and each entry
// keeps the forecast made before its hand.
#include <gtest/gtest.h>

#include <vector>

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

TEST(ShoeAnalysis, RuleRecordsCountOnlyHandsTheRuleBacked) {
    ShoeAnalysis analysis;
    for (const Outcome outcome : {P, B, B, T, P}) {
        analysis.record(outcome);
    }
    // 연승법 backed P before the 2nd decision (missed), B before the 3rd (hit) and B before the
    // 4th (missed); it had nothing to go on before the first.
    EXPECT_EQ(analysis.rule_records()[0].picks, 3);
    EXPECT_EQ(analysis.rule_records()[0].hits, 1);
    // 퐁당법 is the mirror image.
    EXPECT_EQ(analysis.rule_records()[1].picks, 3);
    EXPECT_EQ(analysis.rule_records()[1].hits, 2);
    // 배가법 stays on P, the first decision, and hits once.
    EXPECT_EQ(analysis.rule_records()[5].picks, 3);
    EXPECT_EQ(analysis.rule_records()[5].hits, 1);
    EXPECT_EQ(analysis.next()[5].rule_side, Side::Player);
}

TEST(ShoeAnalysis, ForecastFollowsTheRecord) {
    // A long streak of Banker: 연승법 hits every time and its Banker estimate climbs above the
    // long-run share; 퐁당법 misses every time and its map turns to Banker as well.
    ShoeAnalysis analysis;
    for (int i = 0; i < 30; ++i) {
        analysis.record(B);
    }
    const Forecast& streak = analysis.next()[0].forecast;
    const Forecast& chop = analysis.next()[1].forecast;
    EXPECT_GT(streak.banker, kBankerWinShare);
    EXPECT_EQ(streak.pick, Side::Banker);
    EXPECT_EQ(analysis.next()[1].rule_side, Side::Player);
    EXPECT_LT(chop.player, kPlayerWinShare);
    EXPECT_EQ(chop.pick, Side::Banker);
}

TEST(ShoeAnalysis, FollowingAndOpposingTheLastDecisionForecastAlike) {
    // Every hit of 연승법 is a miss of 퐁당법 and the other way round, so their records are
    // mirror images and point to the same side with the same probability.
    ShoeAnalysis analysis;
    for (const Outcome outcome : {B, B, P, B, T, P, P, P, B, B, B, B, P}) {
        analysis.record(outcome);
        EXPECT_EQ(analysis.next()[0].forecast.player, analysis.next()[1].forecast.player);
    }
    EXPECT_NE(analysis.next()[0].rule_side, analysis.next()[1].rule_side);
}

}  // namespace
}  // namespace obrix::strategies
