// What a screen reader reads for the painted boards and charts: short Korean sentences built
// from the same results and series the painters draw. Pure functions, no widgets.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "models/baccarat_result.h"
#include "roads/scoreboard.h"
#include "widgets/chart_data.h"

namespace text_alternative {

// How many of the newest results or marks are read out, newest first.
inline constexpr int kRecentCount = 5;

// "플레이어", "뱅커", "타이", compared without regard to case as the board's colours are;
// "알 수 없음" for anything else.
QString outcomeWord(QStringView outcome);

// "대길표": the board's hands, its current run and its newest results, e.g.
// "14게임, 뱅커 3연속, 최근 결과(최신순): 뱅커, 타이, 뱅커, 뱅커, 플레이어". A tie neither
// breaks nor lengthens a run, as on the board.
QString bigRoad(const QList<BaccaratResult>& results);

// The roads card: what each derived road would gain from a Banker or a Player, each road's
// newest mark and how often it repeats, and the bead plate's hands.
QString roads(const roads::Scoreboard& board, qsizetype hands);

// "게임흐름": the newest point of both moving win rates.
QString gameFlow(const chart_data::SeriesMap<chart_data::ChartDataNumeric>& data);

// "연승패턴": how many streaks of each length each side had, lengths without one left out.
QString streaks(const chart_data::SeriesMap<chart_data::ChartDataCategory>& data);

}  // namespace text_alternative
