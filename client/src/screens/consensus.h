// The reduction of the strategies' next-hand predictions to one recommended side, with its
// percentage and the number of strategies that agree; and the pick rule both the
// recommendation and the strategy rows use.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/prediction.h"

struct Pick {
    QString outcome;
    double probability = 0.0;
};

// Among the entries whose key is not "Tie", the greatest value; on equal values the later
// entry in the map wins. Nothing when the map holds no entry other than "Tie".
std::optional<Pick> pickOf(const Prediction& prediction);

struct Recommendation {
    enum class Side { Player, Banker, Undecided };

    Side side = Side::Undecided;
    double percentage = 0.5;  // 0 to 1
    int agreement = 0;        // strategies whose pick is the recommended side
};

// Scores are summed per side and divided by the number of predictions that have a pick;
// equal averages go to the side with more votes at 0.5; equal votes too leave it undecided,
// at 0.5 with the shared vote count. Predictions without a pick are skipped.
Recommendation recommend(const QList<Prediction>& predictions);
