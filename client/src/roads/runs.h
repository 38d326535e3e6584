// The shoe cut into runs of equal winners: the ground every derived road is read from. Only
// Banker and Player count; ties and unreadable marks are skipped, so a tie never splits a run.
#pragma once

#include <QList>
#include <optional>

#include "models/baccarat_result.h"

namespace roads {

enum class Side : quint8 { Banker, Player };

struct Run {
    Side side;
    int length;  // hands in the run, at least 1; a long streak is one run however it is drawn

    friend bool operator==(const Run&, const Run&) = default;
};

// The side a result backs, if any: exactly "Banker" or "Player".
std::optional<Side> sideOf(const BaccaratResult& result);

// The runs of `results` (oldest first), oldest run first.
QList<Run> runsOf(const QList<BaccaratResult>& results);

}  // namespace roads
