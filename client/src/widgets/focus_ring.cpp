/*
 * Draws a keyboard focus ring over one window. An application-wide event filter watches focus
 * changes, key and mouse presses, and the geometry of the focused widget and its ancestors, and it
 * switches keyboard_ between keyboard and mouse use. Every trigger funnels into placeLater, which
 * queues one call to place; place then sizes, masks and shows or hides the ring from the current
 * focus widget. Per-widget shapes are stored as dynamic properties by setShape and read back by
 * place.
 */
#include "widgets/focus_ring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <cmath>

#include "theme/animated_theme.h"
#include "theme/theme.h"

namespace {

// Dynamic property names under which setShape stores a widget's ring shape.
constexpr const char* kOutsetProperty = "obrixFocusRingOutset";
constexpr const char* kRadiusProperty = "obrixFocusRingRadius";
constexpr const char* kTargetProperty = "obrixFocusRingTarget";

// Keys that only modify others; pressing one alone does not switch to keyboard mode.
bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

}  // namespace

FocusRing::FocusRing(const AnimatedTheme& theme, QWidget* window)
    : QWidget(window), theme_(theme), window_(window) {
    setObjectName(QStringLiteral("focusRing"));
    // Clicks go through to whatever lies under the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Focus reasons reach only the widget that gains the focus, and the input that moved it
    // only the widget it was meant for: the ring has to see them all.
    qApp->installEventFilter(this);
    connect(&theme_, &AnimatedTheme::changed, this, qOverload<>(&QWidget::update));
}

FocusRing::~FocusRing() {
    // The filter is installed on the application, so it has to be removed there too.
    qApp->removeEventFilter(this);
}

void FocusRing::setShape(QWidget* focusable, int outset, qreal radius, QWidget* target) {
    focusable->setProperty(kOutsetProperty, outset);
    focusable->setProperty(kRadiusProperty, radius);
    // The target is stored as a plain QObject pointer, so place must cast it back and falls back
    // to the focusable if it is null or not a widget.
    focusable->setProperty(kTargetProperty, QVariant::fromValue(static_cast<QObject*>(target)));
}

bool FocusRing::inWindow(const QObject* object) const {
    return object->isWidgetType() && static_cast<const QWidget*>(object)->window() == window_;
}

// Always returns false: the ring only watches, and every event still reaches its widget.
bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn:
            if (inWindow(watched)) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                // Other reasons, such as window activation or popups, keep the current mode.
                if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                    reason == Qt::ShortcutFocusReason) {
                    keyboard_ = true;
                } else if (reason == Qt::MouseFocusReason) {
                    keyboard_ = false;
                }
                follow(static_cast<QWidget*>(watched));
            }
            break;
        case QEvent::FocusOut:
            // Re-checked later, because place hides the ring when its widget no longer holds the
            // focus.
            if (watched == focus_) {
                placeLater();
            }
            break;
        case QEvent::KeyPress:
            if (!keyboard_ && watched == QApplication::focusWidget() && inWindow(watched) &&
                !isModifier(static_cast<QKeyEvent*>(event)->key())) {
                keyboard_ = true;
                placeLater();
            }
            break;
        case QEvent::MouseButtonPress:
            // Any click in the window, even one that moves no focus, ends keyboard mode.
            if (keyboard_ && inWindow(watched)) {
                keyboard_ = false;
                placeLater();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The ring follows the element as it, or anything holding it, moves and resizes.
            if (keyboard_ && focus_ && watched != this && watched->isWidgetType()) {
                const auto* widget = static_cast<const QWidget*>(watched);
                if (widget == focus_ || widget->isAncestorOf(focus_) ||
                    watched == focus_->property(kTargetProperty).value<QObject*>()) {
                    placeLater();
                }
            }
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::follow(QWidget* focus) {
    if (focus_ != focus) {
        // Drops the previous tab bar's signal, so only the current focus can move the ring.
        disconnect(tabChange_);
        focus_ = focus;
        // A tab bar's ring marks its selected tab, which the arrow keys move.
        if (auto* tabs = qobject_cast<QTabBar*>(focus)) {
            tabChange_ = connect(tabs, &QTabBar::currentChanged, this, &FocusRing::placeLater);
        }
    }
    placeLater();
}

void FocusRing::placeLater() {
    // Layouts settle after the events that start them; the ring is placed once they have.
    if (!placing_) {
        placing_ = true;
        QTimer::singleShot(0, this, &FocusRing::place);
    }
}

void FocusRing::place() {
    placing_ = false;
    QWidget* focus = focus_;
    const bool shown = keyboard_ && focus && focus == QApplication::focusWidget() &&
                       focus->isVisible() && !qobject_cast<QLineEdit*>(focus);
    if (!shown) {
        hide();
        return;
    }
    auto* target = qobject_cast<QWidget*>(focus->property(kTargetProperty).value<QObject*>());
    if (!target || !target->isVisible()) {
        target = focus;
    }
    const QVariant outsetSetting = focus->property(kOutsetProperty);
    // Falls back to 3 px outside and 6 px corners when setShape was never called.
    const int outset = outsetSetting.isValid() ? outsetSetting.toInt() : kDefaultOutset;
    const QVariant radiusSetting = focus->property(kRadiusProperty);
    radius_ = radiusSetting.isValid() ? radiusSetting.toReal() : kDefaultRadius;

    QRect area = target->rect();
    if (auto* tabs = qobject_cast<QTabBar*>(focus); tabs && tabs->currentIndex() >= 0) {
        // Only the selected tab is ringed, not the whole bar.
        area = tabs->tabRect(tabs->currentIndex());
    }
    // Example: a target whose rect maps to (10, 20) with a size of 100 by 30, outset 3, gives a
    // ring at (7, 17) with a size of 106 by 36.
    ring_ = QRect(target->mapTo(window_, area.topLeft()), area.size())
                .adjusted(-outset, -outset, outset, outset);
    // Inside a scroll view only the part in view is drawn.
    QRect visible = window_->rect();
    // Walks up to the window and narrows the visible area to each enclosing scroll viewport.
    for (QWidget* inner = target; inner && inner != window_; inner = inner->parentWidget()) {
        auto* view = qobject_cast<QAbstractScrollArea*>(inner->parentWidget());
        if (view && view->viewport() == inner) {
            visible &= QRect(inner->mapTo(window_, QPoint(0, 0)), inner->size());
        }
    }
    const QRect drawn = ring_ & visible;
    if (drawn.isEmpty()) {
        hide();
        return;
    }
    // Only the band of the ring belongs to this widget, so everything inside it stays the
    // focused element's own to paint and to click.
    const int band = kWidth + 1 + static_cast<int>(std::ceil(radius_ * 0.3));
    // The band is kWidth + 1 plus 30% of the radius rounded up, so radius 6 gives 2 + 1 + 2 = 5
    // pixels; a rounded corner curves that far inward.
    const QRect local = ring_.translated(-drawn.topLeft());
    setGeometry(drawn);
    setMask(QRegion(local) - QRegion(local.adjusted(band, band, -band, -band)));
    // Stays above sibling widgets added after it.
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme_.current().primary, kWidth));
    painter.setBrush(Qt::NoBrush);
    // The ring is stored in window coordinates and is moved into this widget's coordinates; the 1
    // px inset keeps the 2 px pen inside the masked band.
    const QRectF ring = QRectF(ring_.translated(-pos())).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(ring, radius_, radius_);
}
