#include "strategies/forecast.hpp"

#include <cmath>

namespace obrix::strategies {

Forecast make_forecast(std::optional<Side> side, RuleRecord record) {
    double player = kPlayerWinShare;
    if (side) {
        const double backed =
            (record.hits + kPriorWeight * long_run_share(*side)) / (record.picks + kPriorWeight);
        player = *side == Side::Player ? backed : 1.0 - backed;
    }
    const long player_parts = std::lround(player * kProbabilityScale);
    Forecast forecast;
    forecast.player = static_cast<double>(player_parts) / kProbabilityScale;
    forecast.banker = static_cast<double>(kProbabilityScale - player_parts) / kProbabilityScale;
    forecast.pick = forecast.player > forecast.banker ? Side::Player : Side::Banker;
    return forecast;
}

}  // namespace obrix::strategies
