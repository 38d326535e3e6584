/*
 * Keeps an analysis charts panel in step with a game-data holder: the constructor places the panel
 * as its only child, subscribes to the holder's change signal and builds once, and each later
 * notification hands the panel the current results and ready flag. The tab accessors pass straight
 * through to the panel.
 */
#include "widgets/charts_section.h"

#include <QVBoxLayout>

#include "providers/svg_data_provider.h"
#include "widgets/analysis_charts.h"

ChartsSection::ChartsSection(const SvgDataProvider& data, const AnimatedTheme& theme,
                             QWidget* parent)
    : QWidget(parent), data_(data), panel_(new AnalysisCharts(theme, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel_);
    // Fixed vertically: the section takes the panel's own height and never stretches into spare
    // room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&data_, &SvgDataProvider::changed, this, &ChartsSection::rebuild);
    // Builds once now, since the change signal fires only on later updates.
    rebuild();
}

int ChartsSection::currentTab() const {
    return panel_->currentTab();
}

void ChartsSection::setCurrentTab(int tab) {
    panel_->setCurrentTab(tab);
}

QTabBar* ChartsSection::tabBar() const {
    return panel_->tabBar();
}

void ChartsSection::rebuild() {
    panel_->rebuild(data_.results(), data_.isAnalysisReady());
}
