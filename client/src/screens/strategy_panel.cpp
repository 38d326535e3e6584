/*
 * Draws the per-strategy rows of the prediction section and keeps them across refreshes.
 * StrategyPanel::present matches each prediction to a row by strategy name, creating, deleting and
 * reordering rows, then calls StrategyRow::present with the strategy's history and open flag. A
 * row never opens itself: clicks, keys and accessibility actions only emit toggled, and the open
 * state arrives in the next present call, which animates the height, fills the record strip and
 * tells assistive technology what changed. Up and Down go out as stepRequested and come back
 * through the panel, which moves the focus to the neighbouring row.
 */
#include "screens/strategy_panel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "models/outcome.h"
#include "models/percent.h"
#include "providers/svg_data_provider.h"
#include "screens/consensus.h"
#include "screens/dashboard_model.h"
#include "screens/marker_strip.h"
#include "screens/surfaces.h"
#include "theme/scroll_bar_style.h"
#include "theme/theme.h"
#include "widgets/accessible_widget.h"
#include "widgets/board_keys.h"
#include "widgets/focus_ring.h"
#include "widgets/icons.h"
#include "widgets/text_color.h"

namespace {

const QColor kPlayerBlue(0xFF64B5F6);
const QColor kBankerRed(0xFFE57373);

// The thin hit-rate bar: filled to a share of its width over a faint track of the same colour.
class HitRateBar : public QWidget {
public:
    explicit HitRateBar(QWidget* parent) : QWidget(parent) { setFixedHeight(5); }

    // Fill is clamped to 0..1, so 1.3 draws a full bar and -0.2 only the track.
    void set(double fill, const QColor& color) {
        fill_ = qBound(0.0, fill, 1.0);
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        const qreal radius = track.height() / 2;
        painter.setBrush(withOpacity(color_, 0.2));
        painter.drawRoundedRect(track, radius, radius);
        // With a 200 px track and a fill of 0.43 the coloured part is 86 px wide; at 0 only the 20
        // % track is drawn.
        if (fill_ > 0) {
            painter.setBrush(color_);
            painter.drawRoundedRect(QRectF(0, 0, track.width() * fill_, track.height()), radius,
                                    radius);
        }
    }

private:
    double fill_ = 0;
    QColor color_;
};

}  // namespace

PredictedSide predictedSideOf(const Prediction& prediction) {
    // Any pick that is not Outcome::player, and a prediction with no pick (empty outcome), gets
    // kBankerRed.
    const auto pick = pickOf(prediction);
    const QString outcome = pick ? pick->outcome : QString();
    return {outcome, outcome == Outcome::player ? kPlayerBlue : kBankerRed};
}

StrategyRow::StrategyRow(const QString& strategy, QWidget* parent)
    : QFrame(parent), strategy_(strategy) {
    setObjectName(QStringLiteral("strategyRow"));
    // The row is one keyboard stop and, for a screen reader, one button; its labels and strip
    // are parts of it.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);

    line_ = new QWidget(this);
    line_->setCursor(Qt::PointingHandCursor);
    // The filter lets the row repaint on hover, since the line's box is painted by the row, not by
    // line_.
    line_->installEventFilter(this);
    auto* line = new QHBoxLayout(line_);
    line->setContentsMargins(10, 7, 8, 7);
    line->setSpacing(0);

    name_ = new QLabel(strategy, line_);
    auto* sideBox = new QWidget(line_);
    auto* sideLine = new QHBoxLayout(sideBox);
    sideLine->setContentsMargins(0, 0, 0, 0);
    sideLine->setSpacing(4);
    sideIcon_ = new QLabel(sideBox);
    side_ = new QLabel(sideBox);
    sideLine->addWidget(sideIcon_);
    sideLine->addWidget(side_);
    sideLine->addStretch(1);
    bar_ = new HitRateBar(line_);
    rate_ = new QLabel(line_);
    rate_->setFixedWidth(34);
    rate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    arrow_ = new QLabel(line_);

    // The name and the side come from the prediction server: never markup.
    for (QLabel* text : {name_, side_, rate_}) {
        text->setTextFormat(Qt::PlainText);
    }
    name_->setObjectName(QStringLiteral("strategyName"));
    side_->setObjectName(QStringLiteral("strategySide"));
    rate_->setObjectName(QStringLiteral("strategyRate"));

    // Stretch factors 4:3:3 share the free width among name, side and bar; the rate label keeps
    // its fixed 34 px.
    line->addWidget(name_, 4);
    line->addWidget(sideBox, 3);
    line->addWidget(bar_, 3, Qt::AlignVCenter);
    line->addSpacing(6);
    line->addWidget(rate_);
    line->addSpacing(2);
    line->addWidget(arrow_);

    expansion_ = new QWidget(this);
    // A zero cap hides the open area until the first present opens it or animates it open.
    expansion_->setMaximumHeight(0);
    auto* expansionLayout = new QVBoxLayout(expansion_);
    expansionLayout->setContentsMargins(8, 2, 8, 4);
    expansionLayout->setSpacing(2);
    emptyRecord_ =
        new QLabel(QStringLiteral("이 전략에 대한 예측 이력이 아직 없습니다."), expansion_);
    newest_ = new QLabel(QStringLiteral("최신 예측 →"), expansion_);
    newest_->setAlignment(Qt::AlignRight);
    emptyRecord_->setObjectName(QStringLiteral("strategyEmptyRecord"));
    newest_->setObjectName(QStringLiteral("strategyNewest"));
    emptyRecord_->setTextFormat(Qt::PlainText);
    newest_->setTextFormat(Qt::PlainText);
    // The strip's box is painted by the row (paintEvent); the scroll area, its viewport and the
    // marks above it are all transparent, so every frame shows the box afresh under them.
    strip_ = new QScrollArea(expansion_);
    strip_->setObjectName(QStringLiteral("markerStrip"));
    strip_->setFocusPolicy(Qt::NoFocus);
    strip_->setFrameShape(QFrame::NoFrame);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Not resizable, so the marks keep their own width and the strip scrolls sideways instead of
    // squeezing them.
    strip_->setWidgetResizable(false);
    strip_->setAutoFillBackground(false);
    strip_->viewport()->setAutoFillBackground(false);
    markers_ = new MarkerStrip;
    // setWidget takes ownership of the parentless MarkerStrip.
    strip_->setWidget(markers_);
    markers_->clearBackground();
    expansionLayout->addWidget(emptyRecord_);
    expansionLayout->addWidget(newest_);
    expansionLayout->addWidget(strip_);

    column->addWidget(line_);
    column->addWidget(expansion_);
    // The ring sits on the line's box, so that it is not cut off at the sides of the list.
    FocusRing::setShape(this, 0, 6, line_);

    heightAnimation_.setTargetObject(expansion_);
    heightAnimation_.setPropertyName("maximumHeight");
    heightAnimation_.setDuration(kExpandMs);
    heightAnimation_.setEasingCurve(QEasingCurve::Linear);
    // After opening, the cap is lifted so the open area can grow later, for example when more
    // records arrive; after closing it stays at 0.
    connect(&heightAnimation_, &QPropertyAnimation::finished, this, [this] {
        if (open_) {
            expansion_->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    });
}

void StrategyRow::present(const Prediction& prediction, const QList<PredictionHistory>& records,
                          bool open, const Theme& theme) {
    // What assistive technology last read, kept only while one listens.
    const bool listened = presented_ && QAccessible::isActive();
    // The name_ text never changes for a row, so only side and rate are compared to detect a
    // changed accessible name.
    const QString nameBefore = listened ? side_->text() + rate_->text() : QString();
    const bool openBefore = open_;
    const PredictedSide side = predictedSideOf(prediction);
    sideColor_ = side.color;

    name_->setFont(theme.bodyMedium.withSize(13).withWeight(QFont::DemiBold).font());
    setTextColor(name_, theme.text);
    const QFont bold = theme.bodyMedium.withSize(13).withWeight(QFont::Bold).font();
    side_->setFont(bold);
    side_->setText(side.outcome);
    // The row is drawn more opaque when open; the side's text colour is checked against this fill
    // composited over the section's surface.
    fill_ = withOpacity(theme.card, open ? 0.7 : 0.5);
    const QColor behind = composite(fill_, predictionsSurface(theme));
    setTextColor(side_, theme.readable(side.color, behind));
    sideIcon_->setPixmap(
        iconPixmap(side.outcome == Outcome::player ? IconShape::Person : IconShape::Bank,
                   side.color, 16, devicePixelRatioF()));

    barFill_ = hitRate(records);
    static_cast<HitRateBar*>(bar_)->set(barFill_, side.color);
    rate_->setFont(theme.bodySmall.withWeight(QFont::Bold).font());
    rate_->setText(percentText(barFill_));
    setTextColor(rate_, theme.text);
    arrow_->setPixmap(iconPixmap(open ? IconShape::ArrowUp : IconShape::ArrowDown, theme.disabled,
                                 20, devicePixelRatioF()));

    border_ = open ? withOpacity(theme.primary, 0.5) : withOpacity(theme.divider, 0.3);
    borderWidth_ = open ? 1.0 : 0.5;

    if (open) {
        buildExpansion(records, theme);
    } else {
        // Emptied so a closed row reports no records and no accessible description.
        recordsByTurn_.clear();
    }
    // The first present sets the height at once, with no animation: open rows get no cap and
    // closed rows keep the 0 set in the constructor. Later changes of the flag animate.
    if (!presented_ || open != open_) {
        open_ = open;
        if (presented_) {
            animateHeight(open);
        } else if (open) {
            expansion_->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    presented_ = true;
    if (open) {
        // Deferred to the event loop so the strip's layout and scroll range are up to date before
        // it scrolls to the newest marks.
        QTimer::singleShot(0, this, &StrategyRow::scrollStripToEnd);
    }
    if (listened) {
        announce(nameBefore, openBefore);
    }
    update();
}

void StrategyRow::announce(const QString& nameBefore, bool openBefore) {
    // The state change marks both expanded and collapsed as changed, since one turns on as the
    // other turns off. An open row reports a changed description on every present, even when its
    // records are unchanged.
    if (side_->text() + rate_->text() != nameBefore) {
        announceChange(this, QAccessible::NameChanged);
    }
    if (open_ != openBefore) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    if (open_) {
        announceChange(this, QAccessible::DescriptionChanged);
    }
}

void StrategyRow::buildExpansion(const QList<PredictionHistory>& records, const Theme& theme) {
    emptyRecord_->setVisible(records.isEmpty());
    newest_->setVisible(!records.isEmpty());
    strip_->setVisible(!records.isEmpty());
    emptyRecord_->setFont(theme.bodySmall.font());
    const QColor behind = predictionsSurface(theme);
    setTextColor(emptyRecord_, theme.readable(withOpacity(theme.disabled, 0.7), behind));
    newest_->setFont(theme.bodySmall.withSize(10).font());
    setTextColor(newest_, theme.readable(theme.disabled, behind));
    stripFill_ = withOpacity(theme.card, 0.3);
    const QString barStyle =
        horizontalScrollBarStyle(theme, {.thickness = StrategyRow::kStripBarHeight,
                                         .margin = QStringLiteral("2px 6px 2px 6px"),
                                         .radius = 2,
                                         .minimumLength = 24});
    // Skips setting the same sheet again on every refresh.
    if (strip_->horizontalScrollBar()->styleSheet() != barStyle) {
        strip_->horizontalScrollBar()->setStyleSheet(barStyle);
    }
    recordsByTurn_ = sortedByTurn(records);
    markers_->setRecords(recordsByTurn_);
    // Room for whole marks above the scroll bar, whether or not the bar is shown.
    strip_->setFixedHeight(markers_->sizeHint().height() +
                           strip_->horizontalScrollBar()->sizeHint().height());
}

QStringList StrategyRow::markerTooltips() const {
    // isVisibleTo checks against the row, so this works before the window is shown; a row without
    // records has a hidden strip and gives an empty list.
    return isOpen() && strip_->isVisibleTo(this) ? markers_->tooltips() : QStringList();
}

void StrategyRow::animateHeight(bool open) {
    heightAnimation_.stop();
    const int natural = expansion_->sizeHint().height();
    // Starting from the current height lets a reversal continue smoothly: closing halfway through,
    // at 40 of 80 px, runs 40 → 0. The qMin keeps the start within the natural height once the cap
    // has been lifted.
    heightAnimation_.setStartValue(qMin(expansion_->height(), natural));
    heightAnimation_.setEndValue(open ? natural : 0);
    heightAnimation_.start();
}

// Scrolls to the right end, where the newest marks are; a hidden strip (no records) is left alone.
void StrategyRow::scrollStripToEnd() {
    if (!strip_->isVisible()) {
        return;
    }
    QScrollBar* bar = strip_->horizontalScrollBar();
    stripScroll_.stop();
    stripScroll_.setTargetObject(bar);
    stripScroll_.setPropertyName("value");
    stripScroll_.setDuration(kStripScrollMs);
    stripScroll_.setEasingCurve(QEasingCurve::OutCubic);
    stripScroll_.setStartValue(bar->value());
    stripScroll_.setEndValue(bar->maximum());
    stripScroll_.start();
}

bool StrategyRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == line_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        update();  // the hover tint
    }
    return QFrame::eventFilter(watched, event);
}

void StrategyRow::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks anywhere on the line (its labels pass them up) open or close the row; clicks in
    // the open area below do not.
    if (event->button() == Qt::LeftButton &&
        line_->geometry().contains(event->position().toPoint())) {
        emit toggled(strategy_);
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void StrategyRow::keyPressEvent(QKeyEvent* event) {
    // Keys with Ctrl, Alt or Shift pass on unhandled; the keypad modifier is allowed so the
    // keypad's Enter and arrows behave like the main ones.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            toggle();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            emit stepRequested(event->key() == Qt::Key_Up ? -1 : 1);
            return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            // An open row's strip scrolls, as a focused board does.
            if (open_ && strip_->isVisible()) {
                // Stops the automatic scroll to the end so it does not fight the key; each step is
                // one mark plus its gap. When the row is closed or scrollBoardByKey declines the
                // key, the key goes to QFrame.
                stripScroll_.stop();
                QScrollBar* bar = strip_->horizontalScrollBar();
                const int mark = MarkerStrip::kMarkerSize + MarkerStrip::kGap;
                if (scrollBoardByKey(bar, event->key(), mark)) {
                    return;
                }
            }
            break;
        default:
            break;
    }
    QFrame::keyPressEvent(event);
}

void StrategyRow::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    // The list scrolls inside the prediction section when the window is short; the row the
    // keyboard moved to comes into view. A clicked row is where the pointer left it.
    if (event->reason() == Qt::MouseFocusReason) {
        return;
    }
    // The first QScrollArea up the parent chain is the list holding the row; the row's own strip
    // is a child of it, not an ancestor.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* list = qobject_cast<QScrollArea*>(parent)) {
            list->ensureWidgetVisible(this, 0, 0);
            break;
        }
    }
}

void StrategyRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (open_ && strip_->isVisibleTo(this)) {
        // The strip's box: the card colour at 30 %, lower corners rounded. Clipped to the open
        // area, which grows and shrinks while the row opens and closes.
        const QRect box(strip_->mapTo(this, QPoint(0, 0)), strip_->size());
        painter.save();
        // The clip follows the open area's geometry, so the strip's box is cut off at the same
        // height as the open area during the animation.
        painter.setClipRect(expansion_->geometry());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(stripFill_);
        QPainterPath path;
        constexpr qreal radius = 6;
        const QRectF area(box);
        // Top corners are square; each bottom corner curves through a quad with its control point
        // on the corner, 6 px in from either side.
        path.moveTo(area.topLeft());
        path.lineTo(area.topRight());
        path.lineTo(area.right(), area.bottom() - radius);
        path.quadTo(area.bottomRight(), QPointF(area.right() - radius, area.bottom()));
        path.lineTo(area.left() + radius, area.bottom());
        path.quadTo(area.bottomLeft(), QPointF(area.left(), area.bottom() - radius));
        path.closeSubpath();
        painter.drawPath(path);
        painter.restore();
    }
    const QRect line = line_->geometry();
    const QColor fill = line_->underMouse() ? fill_.lighter(110) : fill_;
    // The cache is keyed by fill, border and width, so hovering, which lightens the fill, gives
    // another key.
    box_.draw(painter, line, std::tuple(fill, border_, borderWidth_), [&](QPainter& box) {
        box.setRenderHint(QPainter::Antialiasing);
        box.setPen(QPen(border_, borderWidth_));
        box.setBrush(fill);
        // Inset by half a pixel so the stroke stays inside the line's rect.
        box.drawRoundedRect(QRectF(QPointF(0, 0), line.size()).adjusted(0.5, 0.5, -0.5, -0.5), 6,
                            6);
    });
}

StrategyPanel::StrategyPanel(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void StrategyPanel::present(const QList<Prediction>& predictions, const SvgDataProvider& data,
                            const QHash<QString, bool>& expanded, const Theme& theme) {
    // Rows are kept by strategy name wherever they stand, with their open state, their
    // animation and the keyboard focus; only rows of strategies that are gone are deleted.
    QHash<QString, StrategyRow*> existing;
    for (StrategyRow* row : rows_) {
        existing.insert(row->strategy(), row);
    }
    QList<StrategyRow*> rows;
    rows.reserve(predictions.size());
    for (const Prediction& prediction : predictions) {
        // take removes each matched row, so whatever is left in existing belongs to strategies no
        // longer predicted.
        StrategyRow* row = existing.take(prediction.strategy);
        if (!row) {
            row = new StrategyRow(prediction.strategy, this);
            connect(row, &StrategyRow::toggled, this, &StrategyPanel::toggled);
            connect(row, &StrategyRow::stepRequested, this,
                    [this, row](int step) { stepFocus(row, step); });
        }
        rows.append(row);
    }
    for (StrategyRow* gone : std::as_const(existing)) {
        delete gone;
    }
    // New rows are already children but not in the layout: indexOf gives -1 and they are inserted.
    // For [A, B] becoming [B, A], B is moved to index 0 and A is then already at 1.
    const bool reordered = rows != rows_;
    if (reordered) {
        rows_ = rows;
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            if (column_->indexOf(rows_[i]) != i) {
                column_->removeWidget(rows_[i]);
                column_->insertWidget(static_cast<int>(i), rows_[i]);
            }
        }
    }
    for (qsizetype i = 0; i < predictions.size(); ++i) {
        const QString& strategy = predictions[i].strategy;
        // A strategy missing from expanded is presented closed.
        rows_[i]->present(predictions[i], data.generateFullHistoryForStrategy(strategy),
                          expanded.value(strategy, false), theme);
    }
    // Emitted only after the rows have been presented, so a listener rebuilding the focus chain
    // sees them filled in.
    if (reordered) {
        emit rowsChanged();
    }
}

void StrategyPanel::stepFocus(StrategyRow* from, int step) {
    // There is no wrap: Up on the first row or Down on the last changes nothing.
    const qsizetype index = rows_.indexOf(from) + step;
    if (index >= 0 && index < rows_.size()) {
        rows_[index]->setFocus(Qt::OtherFocusReason);
    }
}
