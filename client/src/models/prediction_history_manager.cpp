/*
 * Keeps the records in one function-local static hash from strategy name to list, created on first
 * use and kept for the life of the process.
 */
#include "models/prediction_history_manager.h"

#include <QHash>

namespace {

QHash<QString, QList<PredictionHistory>>& histories() {
    static QHash<QString, QList<PredictionHistory>> store;
    return store;
}

}  // namespace

void PredictionHistoryManager::saveHistory(const PredictionHistory& record) {
    QList<PredictionHistory>& list = histories()[record.strategy];
    list.append(record);
    // Trims from the front, so with 101 records the oldest one goes and the newest 100 stay.
    if (list.size() > kLimit) {
        list.remove(0, list.size() - kLimit);
    }
}

QList<PredictionHistory> PredictionHistoryManager::getHistories(const QString& strategy) {
    return histories().value(strategy);
}

void PredictionHistoryManager::clearHistoriesBySession(const QString& gameSessionId) {
    for (QList<PredictionHistory>& list : histories()) {
        // Lists emptied this way stay under their strategy key; getHistories returns an empty list
        // in either case.
        list.removeIf([&](const PredictionHistory& r) { return r.gameSessionId == gameSessionId; });
    }
}
