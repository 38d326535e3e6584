// A drawing kept as a pixmap and copied on later frames while its size and look stay the same.
// Antialiased fills of large rounded boxes are the dearest part of a dashboard frame (Qt hands
// them to its fill threads span by span); copying a pixmap takes a fraction of that time.
#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <optional>

// `Look` is everything the drawing depends on besides its size (colours, widths, states), and
// must compare with ==; a std::tuple of them will do.
template <typename Look>
class PaintedCache {
public:
    // Copies the drawing of `box` to the painter, first drawing it afresh with `paint` when
    // the box's size, the device pixel ratio or the look differ from the last time. `paint`
    // draws in the box's own coordinates: (0, 0) is its top left corner.
    template <typename Paint>
    void draw(QPainter& painter, const QRect& box, const Look& look, Paint&& paint) {
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QSize pixels = box.size() * ratio;
        if (!look_ || *look_ != look || pixmap_.size() != pixels ||
            pixmap_.devicePixelRatio() != ratio) {
            pixmap_ = QPixmap(pixels);
            pixmap_.setDevicePixelRatio(ratio);
            pixmap_.fill(Qt::transparent);
            QPainter cache(&pixmap_);
            paint(cache);
            look_ = look;
        }
        painter.drawPixmap(box.topLeft(), pixmap_);
    }

private:
    QPixmap pixmap_;
    std::optional<Look> look_;
};
