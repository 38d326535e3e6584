#include "strategies/forecast.hpp"

#include <cmath>

namespace obrix::strategies {

Forecast make_forecast(std::optional<Side> side) {
    // One part above even: the smallest Player margin the client still shows as Player.
    const long player_parts = side == Side::Player
                                  ? kProbabilityScale / 2 + 1
                                  : std::lround(kPlayerWinShare * kProbabilityScale);
    Forecast forecast;
    forecast.player = static_cast<double>(player_parts) / kProbabilityScale;
    forecast.banker = static_cast<double>(kProbabilityScale - player_parts) / kProbabilityScale;
    forecast.pick = forecast.player > forecast.banker ? Side::Player : Side::Banker;
    return forecast;
}

}  // namespace obrix::strategies
