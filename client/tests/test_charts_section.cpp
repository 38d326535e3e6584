// The charts panel bound to a real game-data holder, fed by a scripted loopback server: it
// follows the holder's notifications and keeps the selected tab across them.
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QTabBar>
#include <QtTest>

#include "await_task.h"
#include "provider_fixture.h"
#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/analysis_charts.h"
#include "widgets/charts_section.h"

namespace {

// The streak lengths the streak chart shows now.
QStringList streakCategories(const ChartsSection& section) {
    const auto* panel = section.findChild<AnalysisCharts*>();
    const auto* view = qobject_cast<QChartView*>(panel->pageContent(AnalysisCharts::StreakTab));
    if (!view) {
        return {};
    }
    auto* axis = qobject_cast<QBarCategoryAxis*>(view->chart()->axes(Qt::Horizontal).value(0));
    return axis ? axis->categories() : QStringList();
}

}  // namespace

class TestChartsSection : public QObject {
    Q_OBJECT

private slots:
    void followsTheHolderAndKeepsTheSelectedTab() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법")}));
        AnimatedTheme theme(lightTheme());
        ChartsSection section(*provider, theme);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        auto* panel = section.findChild<AnalysisCharts*>();
        QVERIFY(!panel->isShowingCharts());
        QCOMPARE(section.currentTab(), 0);

        // Nine results: still too few.
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PPBPBBPTP")));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 9);
        QVERIFY(!panel->isShowingCharts());

        // The tenth: the charts appear on the first tab.
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PPBPBBPTPB")));
        awaitTask(provider->fetchSvgData());
        QVERIFY(provider->isAnalysisReady());
        QVERIFY(panel->isShowingCharts());
        QCOMPARE(section.currentTab(), 0);
        QCOMPARE(streakCategories(section), (QStringList{"1", "2"}));

        // The user picks "연승패턴"; a new result arrives and the panel is rebuilt from it.
        auto* tabs = section.findChild<QTabBar*>();
        QCOMPARE(tabs->tabText(1), QStringLiteral("연승패턴"));
        tabs->setCurrentIndex(1);
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PPBPBBPTPBBB")));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(changed.count(), 1);

        QCOMPARE(streakCategories(section), (QStringList{"1", "2", "3"}));
        QCOMPARE(section.currentTab(), 1);
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(panel->pageContent(AnalysisCharts::StreakTab)->isVisible());
        QVERIFY(!panel->pageContent(AnalysisCharts::GameFlowTab)->isVisible());
    }
};

QTEST_MAIN(TestChartsSection)
#include "test_charts_section.moc"
