// The probability map a strategy reports: the long-run shares for Banker or no opinion, and the
// least margin that still shows Player for Player.
#include <gtest/gtest.h>

#include <optional>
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
    double player;
    double banker;
    Side pick;
};

const std::vector<ForecastCase> kCases = {
    {"nothing to go on", std::nullopt, 0.4932, 0.5068, Side::Banker},
    {"Banker", Side::Banker, 0.4932, 0.5068, Side::Banker},
    // Player's honest 0.4932 would show Banker; one part in 10,000 above even shows Player.
    {"Player", Side::Player, 0.5001, 0.4999, Side::Player},
};

TEST(Forecast, Cases) {
    for (const ForecastCase& c : kCases) {
        const Forecast f = make_forecast(c.side);
        EXPECT_DOUBLE_EQ(f.player, c.player) << c.name;
        EXPECT_DOUBLE_EQ(f.banker, c.banker) << c.name;
        EXPECT_DOUBLE_EQ(f.player + f.banker, 1.0) << c.name;
        EXPECT_EQ(f.pick, c.pick) << c.name;
        // The client shows Player only when its value is strictly the larger.
        EXPECT_EQ(f.player > f.banker ? Side::Player : Side::Banker, f.pick) << c.name;
    }
}

}  // namespace
}  // namespace obrix::strategies
