// What a screen reader reads for the prediction section: a strategy row as one button name, an
// open row's record strip and the final recommendation as one sentence each. Pure functions.
#pragma once

#include <QList>
#include <QString>

#include "models/prediction_history.h"
#include "screens/consensus.h"

namespace text_alternative {

// "연승법, Banker, 43%": the row's strategy, its predicted side (left out when it has none)
// and its hit rate, as the row shows them.
QString strategyRow(const QString& strategy, const QString& side, const QString& rate);

// The record strip of an open row, from its records in the strip's order (oldest turn first):
// "적중 5, 실패 3. 최근(최신순): 적중, 실패, 적중, 적중, 실패. 턴 24: 예측 Banker, 결과 Player";
// the row's own notice when there are none.
QString recordStrip(const QList<PredictionHistory>& recordsByTurn);

// "최종 추천 Banker 25%, 3/6 전략 일치": the recommendation block read as one unit.
QString recommendation(const Recommendation& recommendation);

}  // namespace text_alternative
