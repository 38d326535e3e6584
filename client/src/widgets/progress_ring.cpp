/*
 * Draws a spinning 270-degree arc. A 16 ms timer advances the angle by 8 degrees and repaints, and
 * it runs only while the widget is shown.
 */
#include "widgets/progress_ring.h"

#include <QPainter>

ProgressRing::ProgressRing(int diameter, qreal strokeWidth, QWidget* parent)
    : QWidget(parent), strokeWidth_(strokeWidth) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // About 60 frames per second; at 8 degrees a tick, one full turn takes 45 ticks, about 0.72 s.
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Kept within 0 to 359 by the modulo.
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void ProgressRing::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ProgressRing::showEvent(QShowEvent*) {
    // The timer runs only while the ring is visible, so a hidden ring costs no repaints.
    timer_.start();
}

void ProgressRing::hideEvent(QHideEvent*) {
    timer_.stop();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_, strokeWidth_);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Half the stroke plus half a pixel keeps the round caps and the antialiasing inside the
    // widget.
    const qreal inset = strokeWidth_ / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise; a negative start that grows
    // makes the arc turn clockwise.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}
