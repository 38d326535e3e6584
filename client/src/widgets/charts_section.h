// The dashboard's analysis charts: the charts panel kept in step with the game-data holder,
// rebuilt from its results and ready flag on every notification.
#pragma once

#include <QWidget>

class AnalysisCharts;
class AnimatedTheme;
class QTabBar;
class SvgDataProvider;

class ChartsSection : public QWidget {
    Q_OBJECT

public:
    ChartsSection(const SvgDataProvider& data, const AnimatedTheme& theme,
                  QWidget* parent = nullptr);

    // 0 "게임흐름", 1 "연승패턴"; the first at creation.
    int currentTab() const;
    void setCurrentTab(int tab);
    // The tabs' bar: the panel's stop in the keyboard's round.
    QTabBar* tabBar() const;

private:
    void rebuild();

    const SvgDataProvider& data_;
    AnalysisCharts* panel_;
};
