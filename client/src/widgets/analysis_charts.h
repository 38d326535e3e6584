// The analysis charts panel for one result list: the two tabs "게임흐름" and "연승패턴" with
// their charts, or the too-little-data notice. The selected tab outlives every rebuild.
#pragma once

#include <QList>
#include <QWidget>
#include <tuple>

#include "models/baccarat_result.h"
#include "widgets/painted_cache.h"

class AnimatedTheme;
class ChartTabBar;
class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// One tab's page. A screen reader reads it as the chart it holds, by the chart's text
// alternative (AnalysisCharts::textAlternative).
class ChartPage : public QWidget {
    Q_OBJECT

public:
    ChartPage(int tab, QWidget* parent);
    int tab() const { return tab_; }

private:
    int tab_;
};

class AnalysisCharts : public QWidget {
    Q_OBJECT

public:
    enum Tab { GameFlowTab = 0, StreakTab = 1 };
    static constexpr int kMinimumResults = 10;
    static constexpr int kChartHeight = 120;

    explicit AnalysisCharts(const AnimatedTheme& theme, QWidget* parent = nullptr);

    // Prepares both charts afresh from `results`, or shows the notice unless the analysis is
    // ready and there are at least ten results. The selected tab stays selected.
    void rebuild(const QList<BaccaratResult>& results, bool analysisReady);

    bool isShowingCharts() const;
    // What a tab's page holds now: a chart view, the "데이터 없음" text, or nothing while the
    // notice is shown.
    QWidget* pageContent(int tab) const;
    int currentTab() const;
    void setCurrentTab(int tab);
    QTabBar* tabBar() const;
    QString tabTitle(int tab) const;
    // What the tab's chart says in words, prepared from the same results as the chart;
    // "데이터 없음" when the page shows that.
    QString textAlternative(int tab) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();
    void replacePage(int tab, QWidget* content);
    QWidget* visibleFrame() const;
    void announceCharts();

    const AnimatedTheme& theme_;
    QList<BaccaratResult> results_;  // as last shown in the charts
    QVBoxLayout* layout_;
    QWidget* noticeFrame_;
    QLabel* notice_;
    QWidget* chartsFrame_;
    QLabel* title_;
    ChartTabBar* tabs_;
    QStackedWidget* pages_;
    PaintedCache<std::tuple<QColor, QColor>> frame_;  // fill, border
};
