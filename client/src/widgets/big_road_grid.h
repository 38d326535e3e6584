// The Big Road board as data: six rows of cells built from the shoe's results, plus the
// colours and the scroll target the board widget needs. Pure functions, no widgets.
#pragma once

#include <QList>
#include <QRgb>
#include <QString>
#include <QStringView>
#include <optional>

#include "models/baccarat_result.h"

struct BigRoadCell {
    std::optional<QRgb> color;  // absent: an empty position
    QString text;               // the tie count on a tie cell, empty otherwise

    bool isEmpty() const { return !color.has_value(); }
    friend bool operator==(const BigRoadCell&, const BigRoadCell&) = default;
};

// Exactly six rows, row 0 at the top, all of the same length (the number of columns).
using BigRoadGrid = QList<QList<BigRoadCell>>;

namespace big_road {

inline constexpr int kRows = 6;

inline constexpr QRgb kPlayerFill = 0xFF1E88E5;
inline constexpr QRgb kPlayerBorder = 0xFF1565C0;
inline constexpr QRgb kBankerFill = 0xFFE53935;
inline constexpr QRgb kBankerBorder = 0xFFC62828;
inline constexpr QRgb kTieFill = 0xFF43A047;
inline constexpr QRgb kTieBorder = 0xFF2E7D32;
inline constexpr QRgb kOtherFill = 0xFFBDBDBD;

// The board's grid for `results` (oldest first).
BigRoadGrid _buildBigRoadGrid(const QList<BaccaratResult>& results);

// Fill of an outcome, compared without regard to case; anything unknown is grey.
QRgb _getResultColor(QStringView outcome);

// Border of a disc with that fill; absent for grey and foreign fills, which take the theme's
// divider colour instead.
std::optional<QRgb> borderColorForFill(QRgb fill);

// Same length and the same outcome at every index; the scoreboard coordinates do not count.
bool _areResultsEqual(const QList<BaccaratResult>& a, const QList<BaccaratResult>& b);

// Columns from the left up to the last one holding a disc, at least 1.
int usedColumnCount(const BigRoadGrid& grid);

// Horizontal offset that brings the newest column into view: the used columns' width (at
// `cellSize` per column) less a margin of a third of the window, at most 80, plus one column.
qreal scrollTargetForLatest(int usedColumns, qreal cellSize, qreal windowWidth);

// The spacing of the board's card: the outer margin above and below, the inner padding and
// the gap under the title.
struct BoardSpacing {
    int outer = 4;
    int padding = 6;
    int gap = 6;

    int height(int titleHeight, int contentHeight) const {
        return 2 * outer + 2 * padding + titleHeight + gap + contentHeight;
    }
    bool operator==(const BoardSpacing&) const = default;
};

// The usual spacing, trimmed where a title taller than usual (another font) would push the
// board past `boxHeight`: the title gap first, then the outer margin, then the padding. The
// band and its scroll bar (`contentHeight`) keep their size.
BoardSpacing fitBoardSpacing(int titleHeight, int contentHeight, int boxHeight);

}  // namespace big_road
