// A rounded box with a fill, a thin border and an optional soft shadow: the frame of every
// block on the screens. Children are laid out by the layout set on it.
#pragma once

#include <QColor>
#include <QFrame>
#include <tuple>

#include "widgets/painted_cache.h"

class Card : public QFrame {
    Q_OBJECT

public:
    explicit Card(QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    void setBorder(const QColor& color, qreal width = 1.0);
    void setRadius(qreal radius);
    // A soft shadow under the card, e.g. elevation 0.5 for a barely lifted card.
    void setElevation(qreal elevation, const QColor& shadow = QColor(0, 0, 0, 40));

    const QColor& fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBackground(QPainter& painter);

    QColor fill_ = Qt::white;
    QColor border_ = Qt::transparent;
    qreal borderWidth_ = 0;
    qreal radius_ = 8;
    qreal elevation_ = 0;
    QColor shadow_;
    // The box as last drawn: fill, border, border width, radius, elevation, shadow.
    PaintedCache<std::tuple<QColor, QColor, qreal, qreal, qreal, QColor>> background_;
};
