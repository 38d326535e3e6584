// The analysis charts as data: streak-length counts per side and the ten-hand moving win rate
// of Player and Banker, computed afresh from the shoe's results. Pure functions, no widgets.
#pragma once

#include <QList>
#include <QMap>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <map>

#include "models/baccarat_result.h"

namespace chart_data {

// One column of the streak chart: the streak length as its category label, how many streaks
// of that length occurred, and the column's fill.
struct ChartDataCategory {
    QString x;
    double y = 0;
    QRgb color = 0;

    friend bool operator==(const ChartDataCategory&, const ChartDataCategory&) = default;
};

// One point of the game-flow chart: the index of a hand and a win rate in percent.
struct ChartDataNumeric {
    double x = 0;
    double y = 0;

    friend bool operator==(const ChartDataNumeric&, const ChartDataNumeric&) = default;
};

// Streak length (1 or more) to the number of streaks of exactly that length.
using StreakTable = std::map<int, int>;

// Series name ("Player", "Banker") to its points in order.
template <typename Point>
using SeriesMap = QMap<QString, QList<Point>>;

inline constexpr QRgb kPlayerSeriesColor = 0xFF64B5F6;
inline constexpr QRgb kBankerSeriesColor = 0xFFE57373;
inline constexpr int kGameFlowWindow = 10;

// The streaks of `side` ("Player" or "Banker"); ties neither lengthen nor end a run, any other
// outcome ends it, and the run still going at the end counts.
StreakTable _calculateStreaks(QStringView side, const QList<BaccaratResult>& results);

// One point per streak length from 1 to the longest of either side, in both series; one
// length-1 point of value 0 when the list holds no streak at all, nothing when it is empty.
SeriesMap<ChartDataCategory> _prepareStreakComparisonData(const QList<BaccaratResult>& results);

// The Player and Banker shares of the decided hands in every window of ten, at the index of
// the window's newest hand; windows without a decided hand make no point. No keys at all
// below ten results.
SeriesMap<ChartDataNumeric> _prepareGameFlowData(const QList<BaccaratResult>& results);

// Step between the game-flow chart's horizontal labels for a series of `pointCount` points:
// 5 up to 20 points, a quarter of the points (rounded down) beyond.
int gameFlowLabelInterval(qsizetype pointCount);

// Where the game-flow chart's horizontal labels stand, in order: the first and the last hand,
// and between them the multiples of `interval` that are at least half an interval from both
// ends (nearer ones would run into an end's label).
QList<double> gameFlowLabelPositions(double first, double last, int interval);

}  // namespace chart_data
