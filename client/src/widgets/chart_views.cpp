#include "widgets/chart_views.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "models/outcome.h"
#include "theme/theme.h"
#include "widgets/text_color.h"

namespace charts {

namespace {

using chart_data::ChartDataCategory;
using chart_data::ChartDataNumeric;
using chart_data::SeriesMap;

const QString kPlayer = Outcome::player.toString();
const QString kBanker = Outcome::banker.toString();
// The count axis has about 80 logical pixels; more than five steps of 8-pixel labels collide
// and Qt Charts elides them to "...".
constexpr int kMaxCountSteps = 5;

bool isNoDataLabel(const QWidget* page) {
    return qobject_cast<const QLabel*>(page) != nullptr;
}

QLabel* noDataLabel(const Theme& theme) {
    auto* label = new QLabel(QStringLiteral("데이터 없음"));
    label->setAlignment(Qt::AlignCenter);
    applyTheme(label, theme);
    return label;
}

QChart* newChart() {
    auto* chart = new QChart();
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    // 4 logical pixels above the chart and to its right; the axes take the left and bottom.
    chart->setMargins(QMargins(0, 4, 4, 0));
    return chart;
}

QChartView* newView(QChart* chart) {
    auto* view = new QChartView(chart);
    // Nothing in a chart takes keys; the tab bar above it is the keyboard's stop.
    view->setFocusPolicy(Qt::NoFocus);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

QValueAxis* valueAxis(const QString& title, const QString& labelFormat) {
    auto* axis = new QValueAxis();
    axis->setTitleText(title);
    axis->setLabelFormat(labelFormat);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    return axis;
}

// Labels the hands axis at `positions`. A label is centred on its hand, so the two end labels
// are padded on their outer side with figure spaces as wide as their digits: their digits move
// inwards, next to the tick, and stay inside the chart.
void labelHands(QCategoryAxis* hands, const QList<double>& positions) {
    for (const QString& label : hands->categoriesLabels()) {
        hands->remove(label);
    }
    hands->setStartValue(positions.value(0));
    for (qsizetype i = 0; i < positions.size(); ++i) {
        const QString number = QString::number(qRound64(positions[i]));
        const QString pad(number.size(), QChar(0x2007));
        const bool firstEnd = i == 0;
        const bool lastEnd = i == positions.size() - 1 && i > 0;
        hands->append(firstEnd ? number + pad : lastEnd ? pad + number : number, positions[i]);
    }
}

QString tooltipHtml(const QString& header, const QString& body) {
    const QString line = body.toHtmlEscaped();
    if (header.isEmpty()) {
        return line;
    }
    return QStringLiteral("<b>%1</b><hr/>%2").arg(header.toHtmlEscaped(), line);
}

void showTooltip(QWidget* view, const QString& header, const QString& body) {
    QToolTip::showText(QCursor::pos(), tooltipHtml(header, body), view);
}

// The data point of `series` closest to a position on its line: Qt reports where on the line
// the pointer is, the tooltip names the hand.
QPointF nearestPoint(const QXYSeries* series, const QPointF& position) {
    const QList<QPointF> points = series->points();
    return *std::min_element(points.begin(), points.end(), [&](const QPointF& a, const QPointF& b) {
        return std::abs(a.x() - position.x()) < std::abs(b.x() - position.x());
    });
}

QList<QPointF> pointsOf(const QList<ChartDataNumeric>& points) {
    QList<QPointF> xy;
    xy.reserve(points.size());
    for (const ChartDataNumeric& point : points) {
        xy.append({point.x, point.y});
    }
    return xy;
}

QLineSeries* rateLine(const QString& name, QRgb color, QChartView* view) {
    auto* series = new QLineSeries();
    series->setName(name);
    series->setPen(QPen(QColor::fromRgba(color), kLineWidth));
    series->setPointsVisible(false);
    const auto show = [series, view](const QPointF& position) {
        if (series->count() > 0) {
            const QPointF point = nearestPoint(series, position);
            showTooltip(view, QString(), gameFlowTooltip(point.x(), point.y()));
        }
    };
    QObject::connect(series, &QLineSeries::hovered, view,
                     [show](const QPointF& position, bool entered) {
                         if (entered) {
                             show(position);
                         } else {
                             QToolTip::hideText();
                         }
                     });
    QObject::connect(series, &QLineSeries::clicked, view, show);
    return series;
}

// An empty game-flow chart: both axes and both lines, filled by the builder.
QChartView* newGameFlowView() {
    QChart* chart = newChart();
    QChartView* view = newView(chart);
    // Category labels stand on chosen hands: both ends and the steps between them.
    auto* hands = new QCategoryAxis();
    hands->setTitleText(QStringLiteral("게임 진행 (최근 10게임 이동평균)"));
    hands->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    hands->setTickType(QValueAxis::TicksDynamic);
    auto* rate = valueAxis(QStringLiteral("승률(%)"), QStringLiteral("%d"));
    rate->setRange(0, 100);
    rate->setTickInterval(25);
    chart->addAxis(hands, Qt::AlignBottom);
    chart->addAxis(rate, Qt::AlignLeft);
    for (QLineSeries* series : {rateLine(kPlayer, chart_data::kPlayerSeriesColor, view),
                                rateLine(kBanker, chart_data::kBankerSeriesColor, view)}) {
        chart->addSeries(series);
        series->attachAxis(hands);
        series->attachAxis(rate);
    }
    return view;
}

QBarSet* streakColumns(const QString& name, QRgb color, QBarCategoryAxis* lengths,
                       QChartView* view) {
    auto* set = new QBarSet(name);
    // Every point of a series carries the same fill, so the set's colour is each column's.
    set->setColor(QColor::fromRgba(color));
    set->setPen(Qt::NoPen);
    const auto show = [set, lengths, view](int index) {
        const QStringList labels = lengths->categories();
        if (index >= 0 && index < labels.size() && index < set->count()) {
            showTooltip(view, kStreakTooltipHeader, streakTooltip(labels[index], set->at(index)));
        }
    };
    QObject::connect(set, &QBarSet::hovered, view, [show](bool entered, int index) {
        if (entered) {
            show(index);
        } else {
            QToolTip::hideText();
        }
    });
    QObject::connect(set, &QBarSet::clicked, view, show);
    return set;
}

// An empty streak chart: the length and count axes and a Player and a Banker column set.
QChartView* newStreakView() {
    QChart* chart = newChart();
    QChartView* view = newView(chart);
    auto* lengths = new QBarCategoryAxis();
    lengths->setTitleText(QStringLiteral("연승 길이"));
    lengths->setGridLineVisible(false);
    auto* counts = valueAxis(QStringLiteral("빈도수"), QStringLiteral("%d"));

    auto* series = new QBarSeries();
    series->setBarWidth(0.7);
    series->append(streakColumns(kPlayer, chart_data::kPlayerSeriesColor, lengths, view));
    series->append(streakColumns(kBanker, chart_data::kBankerSeriesColor, lengths, view));
    chart->addSeries(series);
    chart->addAxis(lengths, Qt::AlignBottom);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(lengths);
    series->attachAxis(counts);
    return view;
}

void fillColumns(QBarSet* set, const QList<ChartDataCategory>& points) {
    QList<qreal> counts;
    counts.reserve(points.size());
    for (const ChartDataCategory& point : points) {
        counts.append(point.y);
    }
    set->remove(0, set->count());
    set->append(counts);
}

QValueAxis* valueAxisAt(const QChart* chart, Qt::Alignment alignment) {
    for (QAbstractAxis* axis : chart->axes()) {
        if (axis->alignment() == alignment) {
            return static_cast<QValueAxis*>(axis);
        }
    }
    return nullptr;  // every chart made here has an axis on both sides
}

}  // namespace

QWidget* _buildGameFlowChart(const Theme& theme, const SeriesMap<ChartDataNumeric>& data,
                             QWidget* reuse) {
    if (!data.contains(kPlayer) || !data.contains(kBanker)) {
        return isNoDataLabel(reuse) ? reuse : noDataLabel(theme);
    }
    const QList<ChartDataNumeric>& players = data[kPlayer];
    const QList<ChartDataNumeric>& bankers = data[kBanker];

    auto* view = qobject_cast<QChartView*>(reuse);
    const bool fresh = view == nullptr;
    if (fresh) {
        view = newGameFlowView();
    }
    QChart* chart = view->chart();
    auto* hands = static_cast<QCategoryAxis*>(valueAxisAt(chart, Qt::AlignBottom));
    const int interval = chart_data::gameFlowLabelInterval(players.size());
    hands->setTickInterval(interval);
    // The axis spans the hands that have a point; a lone point gets one hand either side.
    double first = players.isEmpty() ? chart_data::kGameFlowWindow - 1 : players.first().x;
    double last = players.isEmpty() ? first : players.last().x;
    if (last <= first) {
        first -= 1;
        last += 1;
    }
    hands->setRange(first, last);
    labelHands(hands, chart_data::gameFlowLabelPositions(first, last, interval));

    const QList<QAbstractSeries*> lines = chart->series();
    static_cast<QLineSeries*>(lines[0])->replace(pointsOf(players));
    static_cast<QLineSeries*>(lines[1])->replace(pointsOf(bankers));
    if (fresh) {
        applyTheme(view, theme);
    }
    return view;
}

QWidget* _buildStreakComparisonChart(const Theme& theme, const SeriesMap<ChartDataCategory>& data,
                                     QWidget* reuse) {
    if (!data.contains(kPlayer) || !data.contains(kBanker) ||
        (data[kPlayer].isEmpty() && data[kBanker].isEmpty())) {
        return isNoDataLabel(reuse) ? reuse : noDataLabel(theme);
    }
    const QList<ChartDataCategory>& players = data[kPlayer];
    const QList<ChartDataCategory>& bankers = data[kBanker];

    auto* view = qobject_cast<QChartView*>(reuse);
    const bool fresh = view == nullptr;
    if (fresh) {
        view = newStreakView();
    }
    QChart* chart = view->chart();
    QStringList labels;
    for (const ChartDataCategory& point : players.isEmpty() ? bankers : players) {
        labels.append(point.x);
    }
    static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).first())->setCategories(labels);

    double largest = 0;
    for (const auto* points : {&players, &bankers}) {
        for (const ChartDataCategory& point : *points) {
            largest = std::max(largest, point.y);
        }
    }
    const int interval = streakCountLabelInterval(largest);
    QValueAxis* counts = valueAxisAt(chart, Qt::AlignLeft);
    counts->setTickInterval(interval);
    // The top follows the data, rounded up to a whole label step so the last label shows.
    counts->setRange(0, std::max(1.0, std::ceil(largest / interval)) * interval);

    const QList<QBarSet*> sets = static_cast<QBarSeries*>(chart->series().first())->barSets();
    fillColumns(sets[0], players);
    fillColumns(sets[1], bankers);
    if (fresh) {
        applyTheme(view, theme);
    }
    return view;
}

void applyTheme(QWidget* page, const Theme& theme) {
    if (auto* label = qobject_cast<QLabel*>(page)) {
        label->setFont(theme.labelSmall.font());
        setTextColor(label, theme.labelSmall.color);
        return;
    }
    auto* view = qobject_cast<QChartView*>(page);
    if (!view) {
        return;
    }
    const TextStyle axisStyle = theme.labelSmall.withSize(kAxisFontSize);
    const QFont font = axisStyle.font();
    for (QAbstractAxis* axis : view->chart()->axes()) {
        axis->setTitleFont(font);
        axis->setTitleBrush(axisStyle.color);
        axis->setLabelsFont(font);
        axis->setLabelsColor(axisStyle.color);
        axis->setLinePenColor(theme.divider);
        axis->setGridLineColor(theme.divider);
    }
    view->update();
}

int streakCountLabelInterval(double largestCount) {
    // 1, 2, 5, 10, 20, 50, ...: the first step that needs at most five steps above zero.
    static constexpr int kSteps[] = {1, 2, 5};
    for (int scale = 1;; scale *= 10) {
        for (const int base : kSteps) {
            const int step = base * scale;
            if (std::ceil(largestCount / step) <= kMaxCountSteps) {
                return step;
            }
        }
    }
}

QString gameFlowTooltip(double hand, double rate) {
    return QStringLiteral("%1턴: %2%").arg(qRound64(hand)).arg(rate, 0, 'f', 1);
}

QString streakTooltip(const QString& length, double count) {
    return QStringLiteral("%1연승: %2회").arg(length).arg(qRound64(count));
}

}  // namespace charts
