/*
 * Computes the values the dashboard displays from plain data: outcome tallies, a count with its
 * share, a shortened session id, a hit rate, and records in turn order with their tooltips. The
 * functions are independent of one another and keep no state.
 */
#include "screens/dashboard_model.h"

#include <algorithm>

#include "models/outcome.h"
#include "models/percent.h"

ShoeStatistics countOutcomes(const QList<BaccaratResult>& results) {
    ShoeStatistics statistics;
    // The total is every result, so an outcome matching none of the three branches counts here
    // only. The three counts can therefore sum to less than the total.
    statistics.total = results.size();
    for (const BaccaratResult& result : results) {
        if (result.outcome == Outcome::player) {
            ++statistics.player;
        } else if (result.outcome == Outcome::banker) {
            ++statistics.banker;
        } else if (result.outcome == Outcome::tie) {
            ++statistics.tie;
        }
    }
    return statistics;
}

QString countWithPercent(qsizetype count, qsizetype total) {
    // A zero total gives a share of 0 instead of dividing by zero. For 2 of 3, percentText is
    // handed 0.667.
    const double share = total > 0 ? static_cast<double>(count) / static_cast<double>(total) : 0.0;
    return QStringLiteral("%1 (%2)").arg(count).arg(percentText(share));
}

QString shortSessionId(const QString& gameSessionId) {
    if (gameSessionId.isEmpty()) {
        return QStringLiteral("N/A");
    }
    const QString shoe = gameSessionId.section(QLatin1Char('_'), 0, 0);
    // Example: "abcdefghijkl_7" keeps "abcdefghijkl", which is longer than 10, so it becomes
    // "abcdefghij...". An id without "_" is kept whole before the cut.
    return shoe.size() > 10 ? shoe.left(10) + QStringLiteral("...") : shoe;
}

double hitRate(const QList<PredictionHistory>& records) {
    if (records.isEmpty()) {
        return 0.0;
    }
    const auto correct = std::count_if(records.begin(), records.end(),
                                       [](const PredictionHistory& r) { return r.isCorrect; });
    return static_cast<double>(correct) / static_cast<double>(records.size());
}

QList<PredictionHistory> sortedByTurn(QList<PredictionHistory> records) {
    // The stable sort keeps records that share a turn in the order they arrived.
    std::stable_sort(records.begin(), records.end(),
                     [](const PredictionHistory& a, const PredictionHistory& b) {
                         return a.turnNumber < b.turnNumber;
                     });
    return records;
}

QString markerTooltip(const PredictionHistory& record) {
    // The two-string arg fills %2 and %3 in one pass, so a % sign inside an outcome is not read as
    // a placeholder.
    return QStringLiteral("턴 %1: 예측 %2, 결과 %3")
        .arg(record.turnNumber)
        .arg(record.predictedOutcome, record.actualOutcome);
}
