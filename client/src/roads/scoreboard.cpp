/*
 * Builds every road of a shoe from a single list of runs. The runs are cut once, and each derived
 * road, its layout and the two next-hand previews are taken from them. The bead plate reads the
 * raw results instead.
 */
#include "roads/scoreboard.h"

namespace roads {

Scoreboard buildScoreboard(const QList<BaccaratResult>& results) {
    Scoreboard board;
    board.runs = runsOf(results);
    for (int cycle = 1; cycle <= kRoadCount; ++cycle) {
        // The cycle counts from 1 but the array from 0, so road 1 sits in derived[0].
        DerivedRoad& road = board.derived[cycle - 1];
        road.marks = derivedRoad(board.runs, cycle);
        road.layout = layOutRoad(road.marks);
    }
    board.ifBanker = previewNext(board.runs, Side::Banker);
    board.ifPlayer = previewNext(board.runs, Side::Player);
    board.beads = beadPlate(results);
    return board;
}

}  // namespace roads
