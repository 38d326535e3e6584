// What the dashboard shows, computed from the holders' fields: outcome counts and percentages,
// the short session id, a strategy's hit rate and its record in turn order.
#pragma once

#include <QList>
#include <QString>

#include "models/baccarat_result.h"
#include "models/prediction_history.h"

struct ShoeStatistics {
    qsizetype total = 0;
    qsizetype player = 0;
    qsizetype banker = 0;
    qsizetype tie = 0;  // "Unknown" results count in total only
};

ShoeStatistics countOutcomes(const QList<BaccaratResult>& results);

// "2 (67%)": the count and its share of `total`, rounded half up.
QString countWithPercent(qsizetype count, qsizetype total);

// The part of the id before its first "_", "N/A" for no id, cut to 10 characters and "...".
QString shortSessionId(const QString& gameSessionId);

// The share of correct records, 0 to 1; 0 for no records.
double hitRate(const QList<PredictionHistory>& records);

// The records ordered by turn, oldest turn first.
QList<PredictionHistory> sortedByTurn(QList<PredictionHistory> records);

// "턴 12: 예측 Banker, 결과 Player".
QString markerTooltip(const PredictionHistory& record);
