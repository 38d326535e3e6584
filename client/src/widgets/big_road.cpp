/*
 * Hosts the Big Road board: either a centered empty-results label, or a card holding a bold title
 * and a horizontally scrolling BigRoadBand. setResults() and setCellSize() push content to the
 * band through refresh(), which also sizes the scroll area and fits the spacing into kBoxHeight.
 * Each then sets scrollPending_, and the next paint queues _scrollToLatest(), which glides the
 * scroll bar toward the newest column. The board itself takes keyboard focus and scrolls the band
 * by one column pitch per key. The card and its shadow are painted here, beneath the child
 * widgets.
 */
#include "widgets/big_road.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "theme/animated_theme.h"
#include "theme/scroll_bar_style.h"
#include "theme/theme.h"
#include "widgets/accessible_widget.h"
#include "widgets/big_road_band.h"
#include "widgets/big_road_grid.h"
#include "widgets/board_keys.h"
#include "widgets/focus_ring.h"
#include "widgets/scroll_glide.h"
#include "widgets/text_color.h"

namespace {

constexpr qreal kCornerRadius = 8;
constexpr int kScrollBarThickness = 8;
constexpr qreal kShadowBlur = 3;
const QPointF kShadowOffset(1, 1);

// Draws three widening shadow layers from outermost to innermost, then the card itself. Each layer
// carries a third of the shadow alpha, so overlaps build up toward the card: the ring at grow 1
// gets all three layers, the ring at grow 3 only one.
void paintCard(QPainter& painter, const QRectF& card, const Theme& theme) {
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow: concentric layers fading outwards stand in for the blur.
    const QColor shadow = withOpacity(theme.shadow, 0.10);
    const int layers = int(kShadowBlur);
    painter.setPen(Qt::NoPen);
    for (int layer = layers; layer >= 1; --layer) {
        QColor color = shadow;
        color.setAlphaF(shadow.alphaF() / layers);
        painter.setBrush(color);
        const qreal grow = layer;
        // Each layer is offset by (1, 1) and grown by `grow` on every side, and its corner radius
        // grows by the same amount so the curves stay concentric.
        painter.drawRoundedRect(card.translated(kShadowOffset).adjusted(-grow, -grow, grow, grow),
                                kCornerRadius + grow, kCornerRadius + grow);
    }
    painter.setBrush(theme.card);
    painter.setPen(QPen(withOpacity(theme.divider, 0.50), 1));
    // A half-pixel inset puts the 1 px border on whole pixels.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}

}  // namespace

BigRoad::BigRoad(const AnimatedTheme& theme, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      emptyLabel_(new QLabel(QStringLiteral("결과 데이터가 없습니다."), this)),
      card_(new QWidget(this)),
      title_(new QLabel(QStringLiteral("대길표"), card_)),
      scrollArea_(new QScrollArea(card_)),
      band_(new BigRoadBand(theme, scrollArea_)) {
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setFixedHeight(kEmptyHeight);

    // The board takes the focus itself, so that it is one stop for the keyboard and one
    // element for a screen reader; the scroll view inside it is not a stop of its own.
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setShape(this, 2, kCornerRadius + 2, card_);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // The bar is always shown, so refresh() can add its height to the band's and the layout does
    // not jump when content starts to overflow.
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The band keeps the fixed size that setContent() gives it; the scroll area only scrolls it.
    scrollArea_->setWidgetResizable(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setAutoFillBackground(false);
    scrollArea_->setWidget(band_);
    // setWidget() turns background filling on; the discs stand on the card itself.
    band_->setAutoFillBackground(false);
    scrollArea_->setMinimumWidth(0);

    auto* cardLayout = new QVBoxLayout(card_);
    // The spacing is set by refresh(), once the title's height is known.
    cardLayout->addWidget(title_, 0, Qt::AlignLeft);
    cardLayout->addWidget(scrollArea_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(emptyLabel_);
    layout->addWidget(card_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(&theme_, &AnimatedTheme::changed, this, &BigRoad::applyTheme);
    applyTheme();
    // refresh() runs with empty results_, so the board starts on the empty label; scrollPending_
    // starts true, so the first paint also queues a scroll.
    refresh();
}

void BigRoad::setResults(const QList<BaccaratResult>& results) {
    // Only outcomes are compared, so a list with the same outcomes but different other fields
    // changes nothing here.
    if (big_road::_areResultsEqual(results_, results)) {
        return;
    }
    results_ = results;
    refresh();
    requestScrollAfterFrame();
    // Only a change of results is announced; a new cell size leaves the description as it was.
    announceChange(this, QAccessible::DescriptionChanged);
}

void BigRoad::setCellSize(qreal cellSize) {
    // qFuzzyCompare treats sizes that differ only by floating-point rounding as no change.
    if (qFuzzyCompare(cellSize_, cellSize)) {
        return;
    }
    cellSize_ = cellSize;
    refresh();
    requestScrollAfterFrame();
}

void BigRoad::refresh() {
    const bool empty = results_.isEmpty();
    emptyLabel_->setVisible(empty);
    card_->setVisible(!empty);

    band_->setContent(results_, cellSize_);
    // The height is the band's plus the always-on scroll bar's; for example, six rows at pitch 18
    // give 108 plus the bar's hint.
    scrollArea_->setFixedHeight(band_->height() +
                                scrollArea_->horizontalScrollBar()->sizeHint().height());
    // Spacing is fitted only after the scroll area's height is fixed, because fitSpacing() reads
    // that height.
    fitSpacing();
    update();
}

void BigRoad::fitSpacing() {
    // Under a font whose lines are taller than usual, the spacing gives way, never the band.
    const big_road::BoardSpacing spacing = big_road::fitBoardSpacing(
        title_->sizeHint().height(), scrollArea_->maximumHeight(), kBoxHeight);
    // While the board is empty there is no outer margin, so the board is exactly the label's
    // kEmptyHeight.
    const int outer = results_.isEmpty() ? 0 : spacing.outer;
    layout()->setContentsMargins(0, outer, 0, outer);
    card_->layout()->setContentsMargins(spacing.padding, spacing.padding, spacing.padding,
                                        spacing.padding);
    card_->layout()->setSpacing(spacing.gap);
}

void BigRoad::requestScrollAfterFrame() {
    // The scroll waits until after the next paint; see paintEvent().
    scrollPending_ = true;
    update();
}

void BigRoad::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!results_.isEmpty()) {
        const Theme& theme = theme_.current();
        const QRect card = card_->geometry();
        // The drawing reaches past the card by the shadow's blur and offset.
        const int reach = qCeil(kShadowBlur + std::max(kShadowOffset.x(), kShadowOffset.y()));
        const QRect area = card.adjusted(-reach, -reach, reach, reach);
        // The cached area is drawn in its own coordinates, so the card rect is shifted by the
        // area's top-left before paintCard().
        cardCache_.draw(painter, area, std::tuple(theme.card, theme.divider, theme.shadow),
                        [&](QPainter& box) {
                            paintCard(box, QRectF(card.translated(-area.topLeft())), theme);
                        });
    }
    if (scrollPending_) {
        // This frame shows the new results; scrolling waits until it is out, when the band's
        // new width has reached the scroll bar's range.
        scrollPending_ = false;
        // The zero-delay timer fires only after this paint has returned.
        QTimer::singleShot(0, this, &BigRoad::_scrollToLatest);
    }
}

QScrollBar* BigRoad::scrollBar() const {
    return scrollArea_->horizontalScrollBar();
}

void BigRoad::keyPressEvent(QKeyEvent* event) {
    // Keys with modifiers, and any key on an empty board, go to QWidget, which passes them on.
    if (event->modifiers() == Qt::NoModifier && !results_.isEmpty()) {
        QScrollBar* bar = scrollArea_->horizontalScrollBar();
        // Each key press moves by a whole column pitch, for example 18 for a 16 px disc.
        const int column = qRound(BigRoadBand::pitch(cellSize_));
        // A key takes over from a glide still under way.
        scrollGlide_.stop();
        // scrollBoardByKey() reports whether it handled the key; if not, the key falls through
        // below.
        if (scrollBoardByKey(bar, event->key(), column)) {
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void BigRoad::_scrollToLatest() {
    // There is nothing to follow when the board is empty or the scroll area is not on screen.
    if (results_.isEmpty() || !scrollArea_->isVisible()) {
        return;
    }
    // The grid is rebuilt here from results_ rather than read from the band.
    const int columns = big_road::usedColumnCount(big_road::_buildBigRoadGrid(results_));
    // The margin in scrollTargetForLatest() depends on the window's width, not the board's.
    const qreal target = big_road::scrollTargetForLatest(columns, cellSize_, window()->width());
    scrollGlide_.glide(scrollArea_->horizontalScrollBar(), qRound(target));
}

void BigRoad::applyTheme() {
    const Theme& theme = theme_.current();

    const TextStyle titleStyle = theme.labelLarge.withWeight(QFont::Bold);
    title_->setFont(titleStyle.font());
    setTextColor(title_, titleStyle.color);

    emptyLabel_->setFont(theme.bodyMedium.font());
    setTextColor(emptyLabel_, theme.bodyMedium.color);

    scrollArea_->horizontalScrollBar()->setStyleSheet(
        horizontalScrollBarStyle(theme, {.thickness = kScrollBarThickness,
                                         .margin = QStringLiteral("2px 0 0 0"),
                                         .radius = 3,
                                         .minimumLength = 24}));
    // The fonts changed, so the title's height, and with it the fitted spacing, may change too.
    fitSpacing();
    update();
    // The band is a separate widget and repaints its discs in the new theme only when asked.
    band_->update();
}
