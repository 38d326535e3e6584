#include "roads/derived_roads.h"

namespace roads {

std::optional<Mark> markFor(const QList<Run>& runs, qsizetype run, int hand, int cycle) {
    if (hand == 1) {
        // A new run: does it end the previous run at the length of the run `cycle` before it?
        const qsizetype compared = run - 1 - cycle;
        if (compared < 0) {
            return std::nullopt;
        }
        return runs[run - 1].length == runs[compared].length ? Mark::Red : Mark::Blue;
    }
    // A run going on: it repeats the run `cycle` back while it is no longer than that run, breaks
    // it on the one hand past its length, and past that both are simply "longer" alike.
    const qsizetype compared = run - cycle;
    if (compared < 0) {
        return std::nullopt;
    }
    const int length = runs[compared].length;
    return hand == length + 1 ? Mark::Blue : Mark::Red;
}

QList<Mark> derivedRoad(const QList<Run>& runs, int cycle) {
    qsizetype hands = 0;
    for (const Run& run : runs) {
        hands += run.length;
    }
    // Written through a pointer into room made once: this runs for three roads on every
    // notification of the holder, at up to 600 hands.
    QList<Mark> marks(hands);
    Mark* out = marks.data();
    for (qsizetype run = 0; run < runs.size(); ++run) {
        const int length = runs[run].length;
        if (const std::optional<Mark> opening = markFor(runs, run, 1, cycle)) {
            *out++ = *opening;
        }
        if (length > 1 && run - cycle >= 0) {
            // Hands 2 and on compare with one earlier run: as long as it, red; one past, blue.
            const int compared = runs[run - cycle].length;
            for (int hand = 2; hand <= length; ++hand) {
                *out++ = hand == compared + 1 ? Mark::Blue : Mark::Red;
            }
        }
    }
    marks.resize(out - marks.data());
    return marks;
}

RoadLayout layOutRoad(const QList<Mark>& marks) {
    RoadLayout layout;
    layout.cells.resize(marks.size());
    Cell* cell = layout.cells.data();
    int column = -1;
    int row = 0;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (i == 0 || marks[i] != marks[i - 1]) {
            ++column;
            row = 0;
        } else if (++row == kRows) {
            ++column;
            row = 0;
        }
        cell[i] = Cell{column, row};
    }
    layout.columns = column + 1;
    return layout;
}

std::array<std::optional<Mark>, kRoadCount> previewNext(const QList<Run>& runs, Side next) {
    // The next hand either lengthens the last run or opens a new one after it.
    const bool continues = !runs.isEmpty() && runs.last().side == next;
    const qsizetype run = continues ? runs.size() - 1 : runs.size();
    const int hand = continues ? runs.last().length + 1 : 1;
    std::array<std::optional<Mark>, kRoadCount> preview;
    for (int cycle = 1; cycle <= kRoadCount; ++cycle) {
        preview[cycle - 1] = markFor(runs, run, hand, cycle);
    }
    return preview;
}

}  // namespace roads
