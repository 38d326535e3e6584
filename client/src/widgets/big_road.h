// The Big Road board: the shoe's results as six rows of discs, one column per run of equal
// winners, in a horizontal band that follows its newest column whenever the results change.
// Focused, it scrolls with Left, Right, Home and End.
#pragma once

#include <QList>
#include <QWidget>
#include <tuple>

#include "models/baccarat_result.h"
#include "widgets/painted_cache.h"
#include "widgets/scroll_glide.h"

class AnimatedTheme;
class BigRoadBand;
class QLabel;
class QScrollArea;
class QScrollBar;

class BigRoad : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kDefaultCellSize = 16;
    static constexpr int kEmptyHeight = 136;
    // The height of the box the dashboard gives the board.
    static constexpr int kBoxHeight = 166;

    explicit BigRoad(const AnimatedTheme& theme, QWidget* parent = nullptr);

    // The holder's results, oldest first. Results with the same outcomes in the same order as
    // the current ones (by _areResultsEqual) change nothing and leave the scroll position alone;
    // anything else redraws and follows the newest column after the next frame.
    void setResults(const QList<BaccaratResult>& results);
    // Diameter of one disc in logical pixels; a new size also follows the newest column.
    void setCellSize(qreal cellSize);

    const QList<BaccaratResult>& results() const { return results_; }
    qreal cellSize() const { return cellSize_; }

    // Starts the 300 ms ease-out scroll that brings the newest column into view; nothing when
    // there are no results or the band is not on screen.
    void _scrollToLatest();
    bool isScrolling() const { return scrollGlide_.isRunning(); }
    QScrollBar* scrollBar() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyTheme();
    void refresh();
    void fitSpacing();
    void requestScrollAfterFrame();

    const AnimatedTheme& theme_;
    QList<BaccaratResult> results_;
    qreal cellSize_ = kDefaultCellSize;
    // Set when the results or the cell size changed; the paint that shows them queues the
    // scroll, so it runs once the band has its new width.
    bool scrollPending_ = true;

    QLabel* emptyLabel_;
    QWidget* card_;
    QLabel* title_;
    QScrollArea* scrollArea_;
    BigRoadBand* band_;
    ScrollGlide scrollGlide_;
    PaintedCache<std::tuple<QColor, QColor, QColor>> cardCache_;  // card, divider, shadow
};
