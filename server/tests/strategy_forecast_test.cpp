// The probability a strategy reports: long-run shares when it has nothing to go on, and its own
// record in the shoe shrunk towards the long-run share of its side otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "strategies/forecast.hpp"

namespace obrix::strategies {
namespace {

TEST(Forecast, LongRunSharesComeFromTheEightDeckFigures) {
    EXPECT_NEAR(kBankerWinShare, 0.506825, 1e-6);
    EXPECT_NEAR(kPlayerWinShare, 0.493175, 1e-6);
}

struct ForecastCase {
    const char* name;
    std::optional<Side> side;
    RuleRecord record;
    double player;
    Side pick;
};

const std::vector<ForecastCase> kCases = {
    {"nothing to go on", std::nullopt, {0, 0}, 0.4932, Side::Banker},
    // With no record, backing Player is worth exactly Player's long-run share, which is below
    // even: the map honestly favours Banker.
    {"fresh Player pick", Side::Player, {0, 0}, 0.4932, Side::Banker},
    {"fresh Banker pick", Side::Banker, {0, 0}, 0.4932, Side::Banker},
    // (15 + 200 * 0.493175) / 220
    {"Player rule on a good run", Side::Player, {20, 15}, 0.5165, Side::Player},
    // 1 - (2 + 200 * 0.506825) / 210: a Banker rule that keeps missing points to Player
    {"Banker rule on a bad run", Side::Banker, {10, 2}, 0.5078, Side::Player},
    // (5 + 200 * 0.493175) / 210: an even record is not enough to lift Player above half
    {"Player rule at an even record", Side::Player, {10, 5}, 0.4935, Side::Banker},
};

TEST(Forecast, Cases) {
    for (const ForecastCase& c : kCases) {
        const Forecast f = make_forecast(c.side, c.record);
        EXPECT_DOUBLE_EQ(f.player, c.player) << c.name;
        EXPECT_DOUBLE_EQ(f.player + f.banker, 1.0) << c.name;
        EXPECT_EQ(f.pick, c.pick) << c.name;
    }
}

TEST(Forecast, EstimateLiesBetweenTheLongRunShareAndTheRawHitRate) {
    for (const Side side : {Side::Player, Side::Banker}) {
        for (int picks = 1; picks <= 80; picks += 7) {
            for (int hits = 0; hits <= picks; hits += 3) {
                const Forecast f = make_forecast(side, {picks, hits});
                const double backed = side == Side::Player ? f.player : f.banker;
                const double raw = static_cast<double>(hits) / picks;
                const double lo = std::min(raw, long_run_share(side)) - 1e-4;
                const double hi = std::max(raw, long_run_share(side)) + 1e-4;
                EXPECT_GE(backed, lo) << picks << " picks, " << hits << " hits";
                EXPECT_LE(backed, hi) << picks << " picks, " << hits << " hits";
            }
        }
    }
}

}  // namespace
}  // namespace obrix::strategies
