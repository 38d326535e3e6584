/*
 * Shows either a notice frame or a charts frame inside one rounded card, which is painted behind
 * whichever frame is visible. rebuild() picks the frame from the results and the ready flag and
 * keeps the shown list in results_. It fills each ChartPage through replacePage(), passing the
 * page's current content so a chart builder can refill it in place. The tab bar drives the stacked
 * pages by index, so tab order and page order must match the Tab enum. Theme changes restyle the
 * labels and any existing chart views. While assistive technology is active, a change of shown
 * results renames each tab with its chart's text alternative.
 */
#include "widgets/analysis_charts.h"

#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/accessible_widget.h"
#include "widgets/big_road_grid.h"
#include "widgets/chart_data.h"
#include "widgets/chart_tab_bar.h"
#include "widgets/chart_views.h"
#include "widgets/text_alternatives.h"
#include "widgets/text_color.h"

namespace {

constexpr int kNoticeMargin = 4;
constexpr int kNoticePadding = 10;
constexpr int kPanelPadding = 6;
constexpr int kTitleInset = 2;
constexpr qreal kCornerRadius = 8;

}  // namespace

// Zero margins let the chart fill the page's fixed height.
ChartPage::ChartPage(int tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

AnalysisCharts::AnalysisCharts(const AnimatedTheme& theme, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      layout_(new QVBoxLayout(this)),
      noticeFrame_(new QWidget(this)),
      notice_(
          new QLabel(QStringLiteral("차트 분석을 위한 데이터가 부족합니다.\n(최소 10개 결과 필요)"),
                     noticeFrame_)),
      chartsFrame_(new QWidget(this)),
      title_(new QLabel(QStringLiteral("분석 차트"), chartsFrame_)),
      tabs_(new ChartTabBar(theme, chartsFrame_)),
      pages_(new QStackedWidget(chartsFrame_)) {
    notice_->setAlignment(Qt::AlignCenter);
    auto* noticeLayout = new QVBoxLayout(noticeFrame_);
    noticeLayout->setContentsMargins(kNoticePadding, kNoticePadding, kNoticePadding,
                                     kNoticePadding);
    noticeLayout->addWidget(notice_);

    title_->setContentsMargins(kTitleInset, kTitleInset, 0, 0);
    tabs_->addTab(QStringLiteral("게임흐름"));
    tabs_->addTab(QStringLiteral("연승패턴"));
    // Pages are added in Tab order so that page index, tab index and enum value agree; the
    // currentChanged connection below relies on that.
    pages_->addWidget(new ChartPage(GameFlowTab, pages_));
    pages_->addWidget(new ChartPage(StreakTab, pages_));
    pages_->setFixedHeight(kChartHeight);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);

    auto* chartsLayout = new QVBoxLayout(chartsFrame_);
    chartsLayout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, 0);
    chartsLayout->setSpacing(0);
    chartsLayout->addWidget(title_, 0, Qt::AlignLeft);
    chartsLayout->addWidget(tabs_, 0, Qt::AlignLeft);
    chartsLayout->addWidget(pages_);

    layout_->setSpacing(0);
    layout_->addWidget(noticeFrame_);
    layout_->addWidget(chartsFrame_);
    // Fixed vertical policy: the height comes from the visible frame, not from the parent.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(&theme_, &AnimatedTheme::changed, this, &AnalysisCharts::applyTheme);
    // Both run once, so the panel starts styled and shows the notice with an empty results_.
    applyTheme();
    rebuild({}, false);
}

void AnalysisCharts::rebuild(const QList<BaccaratResult>& results, bool analysisReady) {
    // Both conditions must hold: 12 results with analysisReady false, or 9 results with it true,
    // both show the notice.
    const bool showCharts = analysisReady && results.size() >= kMinimumResults;
    // The notice case stores an empty list, which textAlternative() takes as the sign that the
    // notice is shown.
    const QList<BaccaratResult> shown = showCharts ? results : QList<BaccaratResult>();
    // Compared only while assistive technology listens: nothing else needs to know.
    const bool announce = QAccessible::isActive() && !big_road::_areResultsEqual(results_, shown);
    // Stored only after the comparison above, which needs the previous list.
    results_ = shown;
    noticeFrame_->setVisible(!showCharts);
    chartsFrame_->setVisible(showCharts);
    // The notice gets a small margin above and below; the charts sit flush.
    layout_->setContentsMargins(0, showCharts ? 0 : kNoticeMargin, 0,
                                showCharts ? 0 : kNoticeMargin);
    if (showCharts) {
        const Theme& theme = theme_.current();
        // Each builder gets the page's current content and may return it refilled, in which case
        // replacePage() keeps it.
        replacePage(GameFlowTab,
                    charts::_buildGameFlowChart(theme, chart_data::_prepareGameFlowData(results),
                                                pageContent(GameFlowTab)));
        replacePage(StreakTab, charts::_buildStreakComparisonChart(
                                   theme, chart_data::_prepareStreakComparisonData(results),
                                   pageContent(StreakTab)));
    } else {
        // Null clears both pages, so no stale chart stays hidden behind the notice.
        replacePage(GameFlowTab, nullptr);
        replacePage(StreakTab, nullptr);
    }
    if (announce) {
        announceCharts();
    }
    // Repaints the card, whose size follows the visible frame.
    update();
}

QString AnalysisCharts::textAlternative(int tab) const {
    // Empty results_ means the notice is shown, so both tabs read as the notice.
    if (results_.isEmpty()) {
        return notice_->text();
    }
    // Any tab other than GameFlowTab reads as the streak summary.
    return tab == GameFlowTab
               ? text_alternative::gameFlow(chart_data::_prepareGameFlowData(results_))
               : text_alternative::streaks(chart_data::_prepareStreakComparisonData(results_));
}

void AnalysisCharts::announceCharts() {
    // A tab reads as its title and what its chart says, so that a screen reader on the tabs
    // hears the chart too: the tab bar is the panel's only keyboard stop. Built only while
    // assistive technology listens.
    if (!QAccessible::isActive()) {
        return;
    }
    // Each tab gets "title, text" as its accessible name, then a NameChanged event for that tab
    // index, then a DescriptionChanged notice on its page.
    for (int tab = 0; tab < pages_->count(); ++tab) {
        tabs_->setAccessibleTabName(tab,
                                    tabTitle(tab) + QStringLiteral(", ") + textAlternative(tab));
        QAccessibleEvent named(tabs_, QAccessible::NameChanged);
        named.setChild(tab);
        QAccessible::updateAccessibility(&named);
        announceChange(pages_->widget(tab), QAccessible::DescriptionChanged);
    }
}

// Walks the page's direct children in order, deleting each one until it meets `content`; if
// `content` is already there, it stays and nothing is added. A new widget replaces every old
// child, and null just empties the page.
void AnalysisCharts::replacePage(int tab, QWidget* content) {
    QWidget* page = pages_->widget(tab);
    for (QWidget* old : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (old == content) {
            return;  // filled in place
        }
        delete old;
    }
    if (content) {
        page->layout()->addWidget(content);
        // A layout shows a new child only on the next turn of the event loop; show it with
        // this frame instead of leaving a blank page for one frame.
        content->show();
    }
}

bool AnalysisCharts::isShowingCharts() const {
    // isHidden() reflects the explicit setVisible() in rebuild(), so the answer holds even before
    // the panel itself is shown.
    return !chartsFrame_->isHidden();
}

QWidget* AnalysisCharts::pageContent(int tab) const {
    QWidget* page = pages_->widget(tab);
    // Returns the first direct child widget, or null for an empty page or an index with no page.
    return page ? page->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int AnalysisCharts::currentTab() const {
    return tabs_->currentIndex();
}

void AnalysisCharts::setCurrentTab(int tab) {
    tabs_->setCurrentIndex(tab);
}

QTabBar* AnalysisCharts::tabBar() const {
    return tabs_;
}

QString AnalysisCharts::tabTitle(int tab) const {
    return tabs_->tabText(tab);
}

QWidget* AnalysisCharts::visibleFrame() const {
    return isShowingCharts() ? chartsFrame_ : noticeFrame_;
}

void AnalysisCharts::paintEvent(QPaintEvent*) {
    const Theme& theme = theme_.current();
    // The same two colours go to frame_ and into the drawing below.
    const QColor fill = withOpacity(theme.card, 0.80);
    const QColor border = withOpacity(theme.divider, 0.50);
    // The card follows the visible frame's geometry, so the notice and the charts each get a card
    // of their own size.
    const QRect frame = visibleFrame()->geometry();
    QPainter painter(this);
    frame_.draw(painter, frame, std::tuple(fill, border), [&](QPainter& box) {
        box.setRenderHint(QPainter::Antialiasing);
        box.setBrush(fill);
        box.setPen(QPen(border, 1));
        // The box is drawn at the origin of a frame-sized rect, inset by half a pixel so the 1 px
        // border falls on whole pixels.
        box.drawRoundedRect(QRectF(QPointF(0, 0), frame.size()).adjusted(0.5, 0.5, -0.5, -0.5),
                            kCornerRadius, kCornerRadius);
    });
}

void AnalysisCharts::applyTheme() {
    const Theme& theme = theme_.current();
    notice_->setFont(theme.bodySmall.font());
    setTextColor(notice_, theme.disabled);

    const TextStyle titleStyle = theme.labelLarge.withWeight(QFont::Bold);
    title_->setFont(titleStyle.font());
    setTextColor(title_, titleStyle.color);

    // Chart views already on the pages are restyled in place rather than rebuilt.
    for (int tab = 0; tab < pages_->count(); ++tab) {
        for (QWidget* content :
             pages_->widget(tab)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            charts::applyTheme(content, theme);
        }
    }
    update();
}
