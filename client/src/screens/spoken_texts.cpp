/*
 * Turns a row's label texts, its records and a recommendation into the strings a screen reader
 * speaks; each function depends only on its arguments.
 */
#include "screens/spoken_texts.h"

#include <QStringList>
#include <algorithm>

#include "models/percent.h"
#include "screens/dashboard_model.h"
#include "screens/recommendation_panel.h"

namespace text_alternative {

namespace {
// At most this many results are named one by one; older ones are only counted.
constexpr int kRecentRecords = 5;
}  // namespace

QString strategyRow(const QString& strategy, const QString& side, const QString& rate) {
    QStringList parts{strategy};
    if (!side.isEmpty()) {
        parts << side;
    }
    parts << rate;
    return parts.join(QStringLiteral(", "));
}

QString recordStrip(const QList<PredictionHistory>& recordsByTurn) {
    if (recordsByTurn.isEmpty()) {
        return QStringLiteral("이 전략에 대한 예측 이력이 아직 없습니다.");
    }
    const auto right = std::count_if(recordsByTurn.begin(), recordsByTurn.end(),
                                     [](const PredictionHistory& r) { return r.isCorrect; });
    QStringList recent;
    // Walks back from the newest record, so with 8 records the 8th down to the 4th are named.
    for (auto record = recordsByTurn.crbegin();
         record != recordsByTurn.crend() && recent.size() < kRecentRecords; ++record) {
        recent << (record->isCorrect ? QStringLiteral("적중") : QStringLiteral("실패"));
    }
    // With 8 records, 5 of them right: "적중 5, 실패 3", the five newest results, then the newest
    // record's tooltip.
    return QStringLiteral("적중 %1, 실패 %2. 최근(최신순): %3. %4")
        .arg(right)
        .arg(recordsByTurn.size() - right)
        .arg(recent.join(QStringLiteral(", ")), markerTooltip(recordsByTurn.last()));
}

QString recommendation(const Recommendation& recommendation) {
    // The two-string arg fills %1 and %2 in one pass, so a "%2" inside the label is not replaced;
    // the next arg fills %3 with the agreement count.
    return QStringLiteral("최종 추천 %1 %2, %3/6 전략 일치")
        .arg(RecommendationPanel::labelOf(recommendation.side),
             percentText(recommendation.percentage))
        .arg(recommendation.agreement);
}

}  // namespace text_alternative
