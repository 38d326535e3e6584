#include "widgets/card.h"

#include <QPainter>
#include <QPainterPath>

Card::Card(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void Card::setFill(const QColor& fill) {
    if (fill_ != fill) {
        fill_ = fill;
        restyle();
    }
}

void Card::setBorder(const QColor& color, qreal width) {
    if (border_ != color || borderWidth_ != width) {
        border_ = color;
        borderWidth_ = width;
        restyle();
    }
}

void Card::setRadius(qreal radius) {
    if (radius_ != radius) {
        radius_ = radius;
        restyle();
    }
}

void Card::setElevation(qreal elevation, const QColor& shadow) {
    if (elevation_ != elevation || shadow_ != shadow) {
        elevation_ = elevation;
        shadow_ = shadow;
        restyle();
    }
}

void Card::restyle() {
    background_ = QPixmap();
    update();
}

// Antialiased fills of large rounded boxes are the dearest part of a dashboard frame (Qt hands
// them to its fill threads span by span); the box is drawn once per size and look and then
// copied, which takes a fraction of the time.
void Card::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    if (background_.size() != size() * ratio) {
        background_ = QPixmap(size() * ratio);
        background_.setDevicePixelRatio(ratio);
        background_.fill(Qt::transparent);
        QPainter cache(&background_);
        paintBackground(cache);
    }
    QPainter(this).drawPixmap(0, 0, background_);
}

void Card::paintBackground(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = qMax<qreal>(borderWidth_ / 2, 0.5) + (elevation_ > 0 ? 1 : 0);
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (elevation_ > 0) {
        QColor soft = shadow_;
        soft.setAlphaF(shadow_.alphaF() * qMin<qreal>(1.0, elevation_));
        painter.setPen(Qt::NoPen);
        painter.setBrush(soft);
        painter.drawRoundedRect(box.translated(0, 1), radius_, radius_);
    }
    painter.setBrush(fill_);
    painter.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, radius_, radius_);
}
