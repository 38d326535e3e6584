// The scrolling part of the Big Road board: paints the grid of discs, one cell pitch
// (disc plus a margin of 1 on each side) per column and per row.
#pragma once

#include <QList>
#include <QWidget>

#include "models/baccarat_result.h"

class AnimatedTheme;

class BigRoadBand : public QWidget {
    Q_OBJECT

public:
    BigRoadBand(const AnimatedTheme& theme, QWidget* parent = nullptr);

    // Rebuilds nothing by itself: the grid is computed from `results` on every paint.
    void setContent(const QList<BaccaratResult>& results, qreal cellSize);

    static qreal pitch(qreal cellSize) { return cellSize + 2; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const AnimatedTheme& theme_;
    QList<BaccaratResult> results_;
    qreal cellSize_ = 16;
};
