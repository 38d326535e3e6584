/*
 * Paints a fixed-size strip of disc cells, one per grid column and row, from a grid rebuilt from
 * the stored results on every paint. setContent() stores the results and cell size and sizes the
 * widget to the column and row counts times the pitch; that size is what the enclosing scroll area
 * scrolls. paintEvent() draws only the columns that the exposed rect touches.
 */
#include "widgets/big_road_band.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/big_road_grid.h"

namespace {

// Empty cells get a faint 0.5 px ring; filled cells get a 1 px border from borderColorForFill(),
// or the theme divider for an unknown fill. Each stroke is inset by half its width so that it
// stays inside the disc.
void paintCell(QPainter& painter, const BigRoadCell& cell, const QRectF& disc, const Theme& theme) {
    if (cell.isEmpty()) {
        constexpr qreal width = 0.5;
        painter.setPen(QPen(withOpacity(theme.divider, 0.30), width));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = width / 2;
        painter.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));
        return;
    }
    const QRgb fill = *cell.color;
    const QRgb border = big_road::borderColorForFill(fill).value_or(theme.divider.rgba());
    constexpr qreal width = 1;
    painter.setPen(QPen(QColor::fromRgba(border), width));
    painter.setBrush(QColor::fromRgba(fill));
    const qreal inset = width / 2;
    painter.drawEllipse(disc.adjusted(inset, inset, -inset, -inset));

    if (!cell.text.isEmpty()) {
        // The tie count uses a slightly smaller font: for a 16 px disc, 5.6 px instead of 6.4 px.
        const qreal factor = fill == big_road::kTieFill ? 0.35 : 0.4;
        const TextStyle style{disc.width() * factor, QFont::Bold, Qt::white};
        painter.setFont(style.font());
        painter.setPen(style.color);
        painter.drawText(disc, Qt::AlignCenter, cell.text);
    }
}

}  // namespace

BigRoadBand::BigRoadBand(const AnimatedTheme& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {}

void BigRoadBand::setContent(const QList<BaccaratResult>& results, qreal cellSize) {
    results_ = results;
    cellSize_ = cellSize;
    const BigRoadGrid grid = big_road::_buildBigRoadGrid(results_);
    // Row 0 sets the number of columns drawn; the builder never returns fewer than one.
    const qsizetype columns = std::max<qsizetype>(grid.first().size(), 1);
    const qreal step = pitch(cellSize_);
    // For example, 10 columns at a 16 px cell (pitch 18) give a width of 180; qCeil rounds
    // fractional sizes up so the last disc is not clipped.
    setFixedSize(qCeil(columns * step), qCeil(big_road::kRows * step));
    update();
}

void BigRoadBand::paintEvent(QPaintEvent* event) {
    const BigRoadGrid grid = big_road::_buildBigRoadGrid(results_);
    const Theme& theme = theme_.current();
    const qreal step = pitch(cellSize_);
    const qsizetype columns = std::max<qsizetype>(grid.first().size(), 1);
    // Only the columns inside the exposed strip are painted: a long shoe is mostly off screen.
    const qsizetype first = std::clamp<qsizetype>(qFloor(event->rect().left() / step), 0, columns);
    const qsizetype last =
        std::clamp<qsizetype>(qCeil((event->rect().right() + 1) / step), 0, columns);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < big_road::kRows; ++row) {
        for (qsizetype column = first; column < last; ++column) {
            // Where a row is shorter than the column range, the missing cells paint as empty.
            const BigRoadCell cell = column < grid[row].size() ? grid[row][column] : BigRoadCell();
            // The +1 leaves the 1 px margin at the cell's top-left; the disc itself is cellSize_
            // wide.
            const QRectF disc(column * step + 1, row * step + 1, cellSize_, cellSize_);
            paintCell(painter, cell, disc, theme);
        }
    }
}
