/*
 * Draws a checkable button as a track and a sliding thumb. position_, from 0 off to 1 on, drives
 * the painting: it jumps when the check state is set from code and slides over 120 ms when the
 * user toggles.
 */
#include "widgets/toggle_switch.h"

#include <QPainter>

#include "theme/theme.h"
#include "widgets/focus_ring.h"

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Keyboard focus is drawn by the window's focus ring, a pill just around the switch, clear
    // of the card's edge.
    FocusRing::setShape(this, 1, sizeHint().height() / 2.0 + 1);
    slide_.setDuration(120);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toReal();
        update();
    });
}

void ToggleSwitch::setAccent(const QColor& accent, const QColor& offTrack, const QColor& offThumb) {
    accent_ = accent;
    offTrack_ = offTrack;
    offThumb_ = offThumb;
    update();
}

QSize ToggleSwitch::sizeHint() const {
    // The usual 52 by 32 switch drawn at 80 %.
    return {42, 26};
}

void ToggleSwitch::checkStateSet() {
    slide_.stop();
    // A state set from code jumps straight to its end, stopping any slide in progress.
    position_ = isChecked() ? 1 : 0;
    update();
}

void ToggleSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    slide_.stop();
    // Starting from the current position lets a second click during a slide turn it back smoothly.
    slide_.setStartValue(position_);
    slide_.setEndValue(isChecked() ? 1.0 : 0.0);
    slide_.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal radius = track.height() / 2;
    const QColor onTrack = withOpacity(accent_, 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(position_ > 0.5 ? onTrack : offTrack_);
    painter.drawRoundedRect(track, radius, radius);

    const qreal thumb = height() - 4;
    // At the 42 by 26 size hint the thumb is 22 wide and x runs from 2 off to 18 on, leaving 2
    // pixels each side.
    const qreal x = 2 + position_ * (width() - thumb - 4);
    painter.setBrush(position_ > 0.5 ? accent_ : offThumb_);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawEllipse(QRectF(x, 2, thumb, thumb));
}
