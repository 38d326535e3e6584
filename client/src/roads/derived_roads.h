// The three derived roads (중국점 1군, 2군, 3군): whether the shape of the runs repeats, as red
// and blue marks, laid out on a six-row grid the way the Big Road lays out its discs; and the
// mark each road would gain from the next hand.
#pragma once

#include <QList>
#include <array>
#include <optional>

#include "roads/runs.h"

namespace roads {

// Red: the runs keep their shape (a repeat); blue: they break it.
enum class Mark : quint8 { Red, Blue };

inline constexpr int kRoadCount = 3;  // cycles 1 (big eye), 2 (small road), 3 (cockroach road)
inline constexpr int kRows = 6;

// The mark the m-th hand (from 1) of run `run` (from 0) adds to the road of cycle `cycle`,
// given the runs before it; absent while that road has not started. Reads runs[run - 1 - cycle]
// up to runs[run - 1] only, so `run` may be one past the last run (a hand not yet dealt).
std::optional<Mark> markFor(const QList<Run>& runs, qsizetype run, int hand, int cycle);

// Every mark of the road of cycle `cycle` for the whole shoe, oldest first.
QList<Mark> derivedRoad(const QList<Run>& runs, int cycle);

struct Cell {
    int column;
    int row;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Where each mark stands: equal marks go down a column, a change opens the next column, and a
// column of six goes on at the top of the next one.
struct RoadLayout {
    QList<Cell> cells;  // cells[i] holds mark i
    int columns = 0;    // 0 for an empty road
};
RoadLayout layOutRoad(const QList<Mark>& marks);

// What each road (1군, 2군, 3군 in that order) would gain if the next hand were `next`.
std::array<std::optional<Mark>, kRoadCount> previewNext(const QList<Run>& runs, Side next);

}  // namespace roads
