// Every road beyond the Big Road for one shoe, computed in one pass over its runs: what the
// roads card draws and what the obrix-roads tool prints.
#pragma once

#include <QList>
#include <array>
#include <optional>

#include "models/baccarat_result.h"
#include "roads/bead_plate.h"
#include "roads/derived_roads.h"
#include "roads/runs.h"

namespace roads {

struct DerivedRoad {
    QList<Mark> marks;
    RoadLayout layout;
};

struct Scoreboard {
    QList<Run> runs;
    std::array<DerivedRoad, kRoadCount> derived;  // 1군, 2군, 3군
    std::array<std::optional<Mark>, kRoadCount> ifBanker;
    std::array<std::optional<Mark>, kRoadCount> ifPlayer;
    QList<Bead> beads;
};

Scoreboard buildScoreboard(const QList<BaccaratResult>& results);

}  // namespace roads
