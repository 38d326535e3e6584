/*
 * Paints a card's rounded background. Each setter stores its value and requests a repaint only
 * when the value changed. paintEvent passes every value that is drawn, as one tuple, to
 * background_, with paintBackground as the drawing callback.
 */
#include "widgets/card.h"

#include <QPainter>
#include <QPainterPath>

Card::Card(QWidget* parent) : QFrame(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void Card::setFill(const QColor& fill) {
    if (fill_ != fill) {
        fill_ = fill;
        update();
    }
}

void Card::setBorder(const QColor& color, qreal width) {
    if (border_ != color || borderWidth_ != width) {
        border_ = color;
        borderWidth_ = width;
        update();
    }
}

void Card::setRadius(qreal radius) {
    if (radius_ != radius) {
        radius_ = radius;
        update();
    }
}

void Card::setElevation(qreal elevation, const QColor& shadow) {
    if (elevation_ != elevation || shadow_ != shadow) {
        elevation_ = elevation;
        shadow_ = shadow;
        update();
    }
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    background_.draw(painter, rect(),
                     std::tuple(fill_, border_, borderWidth_, radius_, elevation_, shadow_),
                     [this](QPainter& box) { paintBackground(box); });
}

void Card::paintBackground(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the border width, never less than half a pixel, keeps the stroke inside the widget. An
    // elevated card shrinks by one more pixel to leave room for the shadow drawn one pixel lower.
    // For example, width 1 and elevation 0.5 give an inset of 1.5.
    const qreal inset = qMax<qreal>(borderWidth_ / 2, 0.5) + (elevation_ > 0 ? 1 : 0);
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (elevation_ > 0) {
        QColor soft = shadow_;
        // Elevation scales the shadow's alpha, capped at 1. The default alpha of 40 at elevation
        // 0.5 becomes about 20.
        soft.setAlphaF(shadow_.alphaF() * qMin<qreal>(1.0, elevation_));
        painter.setPen(Qt::NoPen);
        painter.setBrush(soft);
        painter.drawRoundedRect(box.translated(0, 1), radius_, radius_);
    }
    painter.setBrush(fill_);
    painter.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : QPen(Qt::NoPen));
    painter.drawRoundedRect(box, radius_, radius_);
}
