// The process-wide record of predictions per strategy, in memory only: at most 100 records per
// strategy across all game sessions, the oldest dropped first.
#pragma once

#include <QList>
#include <QString>

#include "models/prediction_history.h"

class PredictionHistoryManager {
public:
    static constexpr qsizetype kLimit = 100;

    static void saveHistory(const PredictionHistory& record);
    // The strategy's records in saved order; an empty list (not stored) for an unknown strategy.
    // The list is shared until written, so callers may keep or change their copy freely.
    static QList<PredictionHistory> getHistories(const QString& strategy);
    static void clearHistoriesBySession(const QString& gameSessionId);

    PredictionHistoryManager() = delete;
};
