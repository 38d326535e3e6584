// The two analysis charts as Qt Charts views: the game-flow line chart and the streak column
// chart, built from prepared series and styled from a theme; "데이터 없음" when there is nothing.
#pragma once

#include <QString>
#include <QWidget>

#include "widgets/chart_data.h"

struct Theme;

namespace charts {

inline constexpr qreal kLineWidth = 1.5;
inline constexpr qreal kAxisFontSize = 8;

// The game-flow page: two lines of win rates over the hand index, or the "no data" text when
// the map lacks either series.
// `reuse` is the page this builder returned for the previous data, or null. When it is the
// same kind of page it is filled in place and returned (a new chart scene on every poll costs
// more than the rest of the refresh); otherwise a new page styled with `theme` is returned and
// the caller drops the old one. Reused pages keep their style: theme changes go through
// applyTheme.
QWidget* _buildGameFlowChart(const Theme& theme,
                             const chart_data::SeriesMap<chart_data::ChartDataNumeric>& data,
                             QWidget* reuse = nullptr);

// The streak page: Player and Banker columns side by side per streak length, or the "no data"
// text when the map lacks either series or both are empty. `reuse` as above.
QWidget* _buildStreakComparisonChart(
    const Theme& theme, const chart_data::SeriesMap<chart_data::ChartDataCategory>& data,
    QWidget* reuse = nullptr);

// Restyles a page made by one of the builders for another theme, keeping its data.
void applyTheme(QWidget* page, const Theme& theme);

// Step between the streak chart's count labels: 1, widened to 2, 5, 10, 20, 50... only when
// more than five steps above zero would crowd the short axis.
int streakCountLabelInterval(double largestCount);

// Tooltip texts. The hand index is whole, the rate shown to one decimal ("57.1"), counts whole.
QString gameFlowTooltip(double hand, double rate);
inline const QString kStreakTooltipHeader = QStringLiteral("연승");
QString streakTooltip(const QString& length, double count);

}  // namespace charts
