// The analysis charts on screen: the two chart builders' axes, series and texts, the
// too-little-data notice, the tab that survives rebuilds and the theme that restyles them.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QTabBar>
#include <QValueAxis>
#include <QtTest>
#include <memory>

#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/analysis_charts.h"
#include "widgets/chart_data.h"
#include "widgets/chart_views.h"

using namespace chart_data;
#include "shoes.h"

namespace {

// A shoe whose game flow has `points` points per series: every window holds a decided hand.
QList<BaccaratResult> shoeWithFlowPoints(int points) {
    // Builds points + 9 results with no ties, a Banker on every third hand and a Player on the
    // rest, so the game flow yields exactly `points` points, the first at hand 9. For example, 20
    // points gives 29 letters, "BPPBPP…".
    QString letters;
    for (int i = 0; i < points + 9; ++i) {
        letters += i % 3 == 0 ? QLatin1Char('B') : QLatin1Char('P');
    }
    return shoe(letters);
}

// Takes the first axis on that side and casts it to QValueAxis. It returns null when no axis sits
// there or the axis there is not a value axis. The bottom game-flow axis still matches because
// QCategoryAxis derives from QValueAxis.
QValueAxis* valueAxis(QChart* chart, Qt::Alignment alignment) {
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Horizontal | Qt::Vertical);
    for (QAbstractAxis* axis : axes) {
        if (axis->alignment() == alignment) {
            return qobject_cast<QValueAxis*>(axis);
        }
    }
    return nullptr;
}

// A chart page is a QChartView, so the cast gives null and the check is false; only a label
// carrying the fixed no-data text counts.
bool isNoDataText(const QWidget* page) {
    const auto* label = qobject_cast<const QLabel*>(page);
    return label && label->text() == QStringLiteral("데이터 없음");
}

}  // namespace

class TestAnalysisCharts : public QObject {
    Q_OBJECT

private slots:
    // The rows expect a tick every quarter of the point count, rounded down: 20 gives 5, 21 gives
    // 5 rather than 5.25, and 40 gives 10.
    void gameFlowLabelInterval_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<qreal>("interval");

        QTest::newRow("20 points: every 5") << 20 << 5.0;
        QTest::newRow("21 points: 21 / 4 rounded down") << 21 << 5.0;
        QTest::newRow("40 points: every 10") << 40 << 10.0;
    }

    // The hand axis must span exactly the first to the last flow point, from 9 to 9 + points − 1.
    // Its two end labels are padded with U+2007 figure spaces: the first label gets one space on
    // its right, and the last gets one per digit on its left. For 20 points the last hand is 28,
    // so its label is two figure spaces followed by "28".
    void gameFlowLabelInterval() {
        QFETCH(int, points);
        // This guards the helper itself: if the shoe did not yield exactly `points` points, the
        // interval rows would test the wrong count.
        const auto data = _prepareGameFlowData(shoeWithFlowPoints(points));
        QCOMPARE(data.value("Player").size(), points);
        std::unique_ptr<QWidget> page(charts::_buildGameFlowChart(lightTheme(), data));
        auto* view = qobject_cast<QChartView*>(page.get());
        QVERIFY(view);
        QValueAxis* hands = valueAxis(view->chart(), Qt::AlignBottom);
        QVERIFY(hands);
        QCOMPARE(hands->tickType(), QValueAxis::TicksDynamic);
        QTEST(hands->tickInterval(), "interval");
        QCOMPARE(hands->min(), 9.0);
        QCOMPARE(hands->max(), 9.0 + points - 1);
        // Both ends are labelled, the first and the last hand, padded on their outer side.
        auto* labelled = qobject_cast<QCategoryAxis*>(hands);
        QVERIFY(labelled);
        QCOMPARE(labelled->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
        const QStringList labels = labelled->categoriesLabels();
        QVERIFY(labels.size() >= 2);
        // The label text carries the padding, while its end value stays the bare hand number, so
        // the label sits on the tick it names.
        QCOMPARE(labels.first(), QStringLiteral("9") + QChar(0x2007));
        QCOMPARE(labelled->endValue(labels.first()), 9.0);
        const QString lastHand = QString::number(9 + points - 1);
        QCOMPARE(labels.last(), QString(lastHand.size(), QChar(0x2007)) + lastHand);
        QCOMPARE(labelled->endValue(labels.last()), 9.0 + points - 1);
    }

    // Twelve results with three ties give three points, at hands 9, 10 and 11, and ties are left
    // out of each ten-hand window. For example, PTBPTBPTBP holds 4 Player and 3 Banker wins,
    // giving 400/7 ≈ 57.1% and 300/7. The last window, BPTBPTBPBB, holds 3 Player and 5 Banker
    // wins out of 8, giving 37.5% and 62.5%.
    void gameFlowChart() {
        const auto data = _prepareGameFlowData(shoe("PTBPTBPTBPBB"));
        std::unique_ptr<QWidget> page(charts::_buildGameFlowChart(darkTheme(), data));
        auto* view = qobject_cast<QChartView*>(page.get());
        QVERIFY(view);
        QChart* chart = view->chart();
        QVERIFY(!chart->legend()->isVisible());
        QCOMPARE(chart->animationOptions(), QChart::NoAnimation);
        QVERIFY(!chart->isBackgroundVisible());

        QValueAxis* hands = valueAxis(chart, Qt::AlignBottom);
        QCOMPARE(hands->titleText(), QStringLiteral("게임 진행 (최근 10게임 이동평균)"));
        QValueAxis* rate = valueAxis(chart, Qt::AlignLeft);
        QCOMPARE(rate->titleText(), QStringLiteral("승률(%)"));
        QCOMPARE(rate->min(), 0.0);
        QCOMPARE(rate->max(), 100.0);
        QCOMPARE(rate->tickInterval(), 25.0);
        // Both axes share the small 8-pixel fonts and the label colour of the theme passed to the
        // builder.
        for (QValueAxis* axis : {hands, rate}) {
            QCOMPARE(axis->labelsFont().pixelSize(), 8);
            QCOMPARE(axis->titleFont().pixelSize(), 8);
            QCOMPARE(axis->labelsColor(), darkTheme().labelSmall.color);
        }

        const QList<QAbstractSeries*> series = chart->series();
        QCOMPARE(series.size(), 2);
        const QList<std::pair<QString, QRgb>> expected{{"Player", 0xFF64B5F6},
                                                       {"Banker", 0xFFE57373}};
        // The series come in a fixed order, Player then Banker, and `expected` relies on that
        // order.
        for (qsizetype i = 0; i < series.size(); ++i) {
            auto* line = qobject_cast<QLineSeries*>(series[i]);
            QVERIFY(line);
            QCOMPARE(line->name(), expected[i].first);
            QCOMPARE(line->pen().color().rgba(), expected[i].second);
            QCOMPARE(line->pen().widthF(), 1.5);
            QVERIFY(!line->pointsVisible());
            QVERIFY(!line->pointLabelsVisible());
            QCOMPARE(line->points(), (QList<QPointF>{{9, i == 0 ? 400.0 / 7 : 300.0 / 7},
                                                     {10, i == 0 ? 300.0 / 7 : 400.0 / 7},
                                                     {11, i == 0 ? 37.5 : 62.5}}));
        }
    }

    // The length categories run from 1 up to the longest streak, so length 1 is still listed even
    // though no streak is that short.
    void streakChart() {
        const auto data = _prepareStreakComparisonData(shoe("PPTPBBPPPBB"));
        std::unique_ptr<QWidget> page(charts::_buildStreakComparisonChart(lightTheme(), data));
        auto* view = qobject_cast<QChartView*>(page.get());
        QVERIFY(view);
        QChart* chart = view->chart();
        QVERIFY(!chart->legend()->isVisible());
        QCOMPARE(chart->animationOptions(), QChart::NoAnimation);

        auto* lengths = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(lengths);
        QCOMPARE(lengths->titleText(), QStringLiteral("연승 길이"));
        QCOMPARE(lengths->categories(), (QStringList{"1", "2", "3"}));
        QVERIFY(!lengths->isGridLineVisible());
        // The count axis starts at zero and ticks every count, because the largest count here is
        // only 2.
        QValueAxis* counts = valueAxis(chart, Qt::AlignLeft);
        QCOMPARE(counts->titleText(), QStringLiteral("빈도수"));
        QCOMPARE(counts->min(), 0.0);
        QCOMPARE(counts->tickInterval(), 1.0);

        auto* columns = qobject_cast<QBarSeries*>(chart->series().value(0));
        QVERIFY(columns);
        const QList<QBarSet*> sets = columns->barSets();
        QCOMPARE(sets.size(), 2);
        QCOMPARE(sets[0]->label(), QStringLiteral("Player"));
        QCOMPARE(sets[0]->color().rgba(), QRgb(0xFF64B5F6));
        QCOMPARE(sets[1]->label(), QStringLiteral("Banker"));
        QCOMPARE(sets[1]->color().rgba(), QRgb(0xFFE57373));
        // Player: two streaks of 3 (the tie does not break the first); Banker: two of 2.
        QCOMPARE((QList<qreal>{sets[0]->at(0), sets[0]->at(1), sets[0]->at(2)}),
                 (QList<qreal>{0, 0, 2}));
        QCOMPARE((QList<qreal>{sets[1]->at(0), sets[1]->at(1), sets[1]->at(2)}),
                 (QList<qreal>{0, 2, 0}));
    }

    // The step grows with the largest count: it is 1 up to 5, then 2 up to 10, then 5, 10 and 20
    // for the larger rows. An empty chart, with a largest count of 0, still gets a step of 1.
    void streakCountInterval_data() {
        QTest::addColumn<double>("largest");
        QTest::addColumn<int>("interval");

        QTest::newRow("nothing") << 0.0 << 1;
        QTest::newRow("five: every count") << 5.0 << 1;
        QTest::newRow("six: every second") << 6.0 << 2;
        QTest::newRow("ten") << 10.0 << 2;
        QTest::newRow("eleven") << 11.0 << 5;
        QTest::newRow("forty") << 40.0 << 10;
        QTest::newRow("sixty") << 60.0 << 20;
    }

    void streakCountInterval() {
        QFETCH(double, largest);
        QTEST(charts::streakCountLabelInterval(largest), "interval");
    }

    // The game flow needs only both keys, even if their lists are empty, whereas the streak chart
    // shows the notice unless some count is present.
    void noDataText_data() {
        QTest::addColumn<bool>("gameFlow");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("noData");

        QTest::newRow("game flow: no keys") << true << QStringList() << true;
        QTest::newRow("game flow: no Banker") << true << QStringList{"Player"} << true;
        QTest::newRow("game flow: both, empty") << true << QStringList{"Player", "Banker"} << false;
        QTest::newRow("streaks: no keys") << false << QStringList() << true;
        QTest::newRow("streaks: no Player") << false << QStringList{"Banker"} << true;
        QTest::newRow("streaks: both empty") << false << QStringList{"Player", "Banker"} << true;
    }

    // Each listed key gets an empty list, so the rows test missing keys apart from empty series.
    void noDataText() {
        QFETCH(bool, gameFlow);
        QFETCH(QStringList, keys);
        std::unique_ptr<QWidget> page;
        if (gameFlow) {
            SeriesMap<ChartDataNumeric> data;
            for (const QString& key : keys) {
                data.insert(key, {});
            }
            page.reset(charts::_buildGameFlowChart(lightTheme(), data));
        } else {
            SeriesMap<ChartDataCategory> data;
            for (const QString& key : keys) {
                data.insert(key, {});
            }
            page.reset(charts::_buildStreakComparisonChart(lightTheme(), data));
        }
        QTEST(isNoDataText(page.get()), "noData");
        // The notice takes the theme's small label size, rounded to whole pixels, and is centred.
        if (isNoDataText(page.get())) {
            const auto* label = static_cast<QLabel*>(page.get());
            QCOMPARE(label->font().pixelSize(), qRound(lightTheme().labelSmall.pixelSize));
            QCOMPARE(label->alignment(), Qt::AlignCenter);
        }
    }

    // Tooltips show the rate to one decimal place, so 400/7 reads as 57.1% and 50 reads as 50.0%.
    void tooltipTexts() {
        QCOMPARE(charts::gameFlowTooltip(9, 400.0 / 7), QStringLiteral("9턴: 57.1%"));
        QCOMPARE(charts::gameFlowTooltip(120, 50), QStringLiteral("120턴: 50.0%"));
        QCOMPARE(charts::gameFlowTooltip(11, 100), QStringLiteral("11턴: 100.0%"));
        QCOMPARE(charts::kStreakTooltipHeader, QStringLiteral("연승"));
        QCOMPARE(charts::streakTooltip(QStringLiteral("3"), 2), QStringLiteral("3연승: 2회"));
        QCOMPARE(charts::streakTooltip(QStringLiteral("12"), 0), QStringLiteral("12연승: 0회"));
    }

    // Charts need both the ready flag and at least ten results: nine results stay on the notice
    // even when ready, and forty are not enough without the flag.
    void showsChartsOnlyWhenReadyWithTenResults_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("charts");

        QTest::newRow("9 results") << "PBPBPBPBP" << true << false;
        QTest::newRow("10 results, not ready") << "PBPBPBPBPB" << false << false;
        QTest::newRow("40 results, not ready") << QString(40, QLatin1Char('P')) << false << false;
        QTest::newRow("10 results, ready") << "PBPBPBPBPB" << true << true;
    }

    // The panel is shown and exposed first, because isVisible() is only true for widgets in a
    // window that is on screen.
    void showsChartsOnlyWhenReadyWithTenResults() {
        QFETCH(QString, hands);
        QFETCH(bool, ready);
        QFETCH(bool, charts);
        AnimatedTheme theme(lightTheme());
        AnalysisCharts panel(theme);
        panel.rebuild(shoe(hands), ready);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QCOMPARE(panel.isShowingCharts(), charts);
        QLabel* notice = nullptr;
        // The notice is found by its text. It must exist in every case and only be hidden once
        // charts show, while the two chart views exist only with charts.
        for (QLabel* label : panel.findChildren<QLabel*>()) {
            if (label->text() ==
                QStringLiteral("차트 분석을 위한 데이터가 부족합니다.\n(최소 10개 결과 필요)")) {
                notice = label;
            }
        }
        QVERIFY(notice);
        QCOMPARE(notice->isVisible(), !charts);
        QCOMPARE(panel.findChildren<QChartView*>().size(), charts ? 2 : 0);
    }

    // With only ties, no window holds a decided hand, so every line is empty. The streak chart
    // then keeps a single length-1 category with zero bars instead of showing the notice.
    void tiesOnlyShowEmptyLinesAndOneZeroCategory() {
        AnimatedTheme theme(lightTheme());
        AnalysisCharts panel(theme);
        panel.rebuild(shoe(QString(12, QLatin1Char('T'))), true);

        auto* flow = qobject_cast<QChartView*>(panel.pageContent(AnalysisCharts::GameFlowTab));
        QVERIFY(flow);
        for (QAbstractSeries* series : flow->chart()->series()) {
            QCOMPARE(qobject_cast<QLineSeries*>(series)->count(), 0);
        }
        auto* streaks = qobject_cast<QChartView*>(panel.pageContent(AnalysisCharts::StreakTab));
        QVERIFY(streaks);
        auto* lengths = qobject_cast<QBarCategoryAxis*>(streaks->chart()->axes(Qt::Horizontal)[0]);
        QCOMPARE(lengths->categories(), QStringList{"1"});
        for (QBarSet* set : qobject_cast<QBarSeries*>(streaks->chart()->series()[0])->barSets()) {
            QCOMPARE(set->count(), 1);
            QCOMPARE(set->at(0), 0.0);
        }
    }

    void selectedTabSurvivesRebuilds() {
        AnimatedTheme theme(lightTheme());
        AnalysisCharts panel(theme);
        panel.rebuild(shoe("PBPBPBPBPBPP"), true);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The panel holds a single tab bar, and its index is expected to match the AnalysisCharts
        // tab values.
        auto* tabs = panel.findChild<QTabBar*>();
        QCOMPARE(tabs->tabText(0), QStringLiteral("게임흐름"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("연승패턴"));
        QCOMPARE(panel.currentTab(), int(AnalysisCharts::GameFlowTab));

        // Changing the bar's index is enough to switch the visible page.
        tabs->setCurrentIndex(AnalysisCharts::StreakTab);
        auto* before = panel.pageContent(AnalysisCharts::StreakTab);
        QVERIFY(before->isVisible());

        // One more result must rebuild the content but leave the chosen tab in place.
        panel.rebuild(shoe("PBPBPBPBPBPPB"), true);  // a new result
        QCOMPARE(panel.currentTab(), int(AnalysisCharts::StreakTab));
        auto* after = panel.pageContent(AnalysisCharts::StreakTab);
        QVERIFY(after->isVisible());
        QVERIFY(!panel.pageContent(AnalysisCharts::GameFlowTab)->isVisible());

        // Three results drop below the ten needed and bring back the notice. The streak tab must
        // still be selected once enough results return.
        panel.rebuild(shoe("PBP"), true);  // back to the notice and on to charts again
        panel.rebuild(shoe("PBPBPBPBPBPPBB"), true);
        QCOMPARE(panel.currentTab(), int(AnalysisCharts::StreakTab));
    }

    // A rebuild fills the charts on screen in place; what they show must equal charts built
    // afresh for the new results, whatever the old ones held (longer streaks, more points).
    void rebuildFillsTheSameChartsWithTheNewResults() {
        // The first shoe has streaks of six and seven and 23 results, so the later shoe, with its
        // longest streak of 2 and 11 results, must shrink the categories, points and axes left
        // behind.
        AnimatedTheme theme(lightTheme());
        AnalysisCharts panel(theme);
        panel.rebuild(shoe("PPPPPPBBBBBBBPBPBPBPTPP"), true);
        auto* flow = qobject_cast<QChartView*>(panel.pageContent(AnalysisCharts::GameFlowTab));
        auto* streaks = qobject_cast<QChartView*>(panel.pageContent(AnalysisCharts::StreakTab));
        QVERIFY(flow && streaks);

        const QList<BaccaratResult> next = shoe("PBPBBPBPBPP");
        panel.rebuild(next, true);
        // The same view objects stay in place, so the rebuild refills them instead of replacing
        // them.
        QCOMPARE(panel.pageContent(AnalysisCharts::GameFlowTab), flow);
        QCOMPARE(panel.pageContent(AnalysisCharts::StreakTab), streaks);

        std::unique_ptr<QWidget> freshFlow(
            charts::_buildGameFlowChart(lightTheme(), _prepareGameFlowData(next)));
        QChart* expected = static_cast<QChartView*>(freshFlow.get())->chart();
        // The hand and rate axes must take the same range and tick step as a chart built from
        // scratch.
        for (Qt::Alignment side : {Qt::AlignBottom, Qt::AlignLeft}) {
            QCOMPARE(valueAxis(flow->chart(), side)->min(), valueAxis(expected, side)->min());
            QCOMPARE(valueAxis(flow->chart(), side)->max(), valueAxis(expected, side)->max());
            QCOMPARE(valueAxis(flow->chart(), side)->tickInterval(),
                     valueAxis(expected, side)->tickInterval());
        }
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(static_cast<QLineSeries*>(flow->chart()->series()[i])->points(),
                     static_cast<QLineSeries*>(expected->series()[i])->points());
        }

        std::unique_ptr<QWidget> freshStreaks(
            charts::_buildStreakComparisonChart(lightTheme(), _prepareStreakComparisonData(next)));
        expected = static_cast<QChartView*>(freshStreaks.get())->chart();
        const auto categories = [](QChart* chart) {
            return static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal)[0])->categories();
        };
        const auto columns = [](QChart* chart) {
            QList<QList<qreal>> values;
            for (QBarSet* set : static_cast<QBarSeries*>(chart->series()[0])->barSets()) {
                QList<qreal> row;
                for (int i = 0; i < set->count(); ++i) {
                    row.append(set->at(i));
                }
                values.append(row);
            }
            return values;
        };
        // PBPBBPBPBPP has no streak longer than 2, so the earlier categories up to 7 must be gone.
        QCOMPARE(categories(streaks->chart()), QStringList({"1", "2"}));
        QCOMPARE(categories(streaks->chart()), categories(expected));
        QCOMPARE(columns(streaks->chart()), columns(expected));
        // The count axis's upper bound must also follow the new counts rather than keep the old,
        // larger one.
        QCOMPARE(valueAxis(streaks->chart(), Qt::AlignLeft)->max(),
                 valueAxis(expected, Qt::AlignLeft)->max());
    }

    // The panel is built under the light theme and must restyle itself as the AnimatedTheme moves
    // to dark.
    void followsTheThemeInForce() {
        AnimatedTheme theme(lightTheme());
        AnalysisCharts panel(theme);
        panel.rebuild(shoe("PBPBPBPBPBPP"), true);
        auto* flow = qobject_cast<QChartView*>(panel.pageContent(AnalysisCharts::GameFlowTab));
        QValueAxis* rate = valueAxis(flow->chart(), Qt::AlignLeft);
        QCOMPARE(rate->labelsColor(), lightTheme().labelSmall.color);

        theme.animateTo(darkTheme());
        // QTRY_COMPARE polls while the event loop runs, so it waits for the animation to reach the
        // dark colour.
        QTRY_COMPARE(rate->labelsColor(), darkTheme().labelSmall.color);
        QCOMPARE(rate->gridLineColor(), darkTheme().divider);
    }
};

QTEST_MAIN(TestAnalysisCharts)
#include "test_analysis_charts.moc"
