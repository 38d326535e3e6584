// The bead plate (육매): every hand of the shoe in order, ties and unreadable marks included,
// six to a column from the top, columns from the left.
#pragma once

#include <QList>
#include <QStringView>

#include "models/baccarat_result.h"

namespace roads {

inline constexpr int kBeadRows = 6;

// Read as the Big Road reads outcomes for its colours: without regard to case.
enum class BeadKind : quint8 { Banker, Player, Tie, Other };

struct Bead {
    BeadKind kind;
    QStringView label;  // 뱅, 플 or 타; empty for an outcome that is none of them
    int column;
    int row;
};

QList<Bead> beadPlate(const QList<BaccaratResult>& results);

// Columns the plate takes: 0 for an empty shoe.
inline int beadColumns(qsizetype hands) {
    return static_cast<int>((hands + kBeadRows - 1) / kBeadRows);
}

}  // namespace roads
