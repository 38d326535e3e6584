/*
 * Folds a shoe's results into runs of one winning side. sideOf keeps only Banker and Player.
 * runsOf either lengthens the last run or starts a new one, and it drops every other result before
 * that choice, so nothing else can break a run.
 */
#include "roads/runs.h"

#include "models/outcome.h"

namespace roads {

std::optional<Side> sideOf(const BaccaratResult& result) {
    if (result.outcome == Outcome::banker) {
        return Side::Banker;
    }
    if (result.outcome == Outcome::player) {
        return Side::Player;
    }
    return std::nullopt;
}

QList<Run> runsOf(const QList<BaccaratResult>& results) {
    QList<Run> runs;
    runs.reserve(results.size());
    for (const BaccaratResult& result : results) {
        const std::optional<Side> side = sideOf(result);
        if (!side) {
            continue;
        }
        // Example: B, T, B, P gives Banker 2 and then Player 1, because the tie was skipped before
        // this check.
        if (!runs.isEmpty() && runs.last().side == *side) {
            ++runs.last().length;
        } else {
            runs.append(Run{*side, 1});
        }
    }
    return runs;
}

}  // namespace roads
