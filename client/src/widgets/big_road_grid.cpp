/*
 * Lays results out into the Big Road grid and provides the helpers around it. _buildBigRoadGrid()
 * walks the results once: a new winner opens a new column, a repeat of the same winner goes one
 * row down, and a tie only adds to the count on the last placed disc. The grid is then padded to
 * kRows rows of equal width. The other functions map outcomes to fill and border colours, compare
 * result lists by outcome, find the last used column and its scroll target, and shrink board
 * spacing to fit a box.
 */
#include "widgets/big_road_grid.h"

#include <algorithm>

#include "models/outcome.h"

namespace big_road {

namespace {

constexpr int kEmptyListWidth = 10;
constexpr qreal kMaxScrollMargin = 80;

void addColumn(BigRoadGrid& grid) {
    // Rows are created on the first column, and every row then gains one cell, so all rows keep
    // the same length.
    while (grid.size() < kRows) {
        grid.append(QList<BigRoadCell>());
    }
    for (auto& row : grid) {
        row.append(BigRoadCell());
    }
}

qsizetype columnCount(const BigRoadGrid& grid) {
    // Reading the first row's size is valid because addColumn and the final padding keep all rows
    // equal in length.
    return grid.isEmpty() ? 0 : grid.first().size();
}

// A tie adds one to the count on the cell; a text that is not a number counts as 0.
void markTie(BigRoadCell& cell) {
    // For example, empty text gives 1 and "2" gives 3.
    bool ok = false;
    const int previous = cell.text.toInt(&ok);
    cell.color = kTieFill;
    cell.text = QString::number((ok ? previous : 0) + 1);
}

}  // namespace

BigRoadGrid _buildBigRoadGrid(const QList<BaccaratResult>& results) {
    BigRoadGrid grid;
    qsizetype column = 0;
    QString lastOutcome;
    // A tie marks the most recently placed result, so a run of ties adds up on one disc: the
    // usual Big Road reading, where the count on a disc tells how many ties followed that hand.
    std::optional<std::pair<int, qsizetype>> lastPlaced;

    for (const BaccaratResult& result : results) {
        if (result.outcome == Outcome::tie) {
            // Ties before the first non-tie result mark nothing.
            if (lastPlaced) {
                markTie(grid[lastPlaced->first][lastPlaced->second]);
            }
            continue;
        }
        // The column advances only on a change of winner, and only after the first placed result.
        if (!grid.isEmpty() && !lastOutcome.isEmpty() && result.outcome != lastOutcome) {
            ++column;
        }
        // Adds a column once the cursor has moved past the last existing one.
        if (grid.isEmpty() || column >= columnCount(grid)) {
            addColumn(grid);
        }
        int row = 0;
        // The first empty row in the column is the next place down.
        while (row < kRows && !grid[row][column].isEmpty()) {
            ++row;
        }
        if (row == kRows) {
            // A streak longer than six goes on at the top of the next column, never sideways.
            ++column;
            if (column >= columnCount(grid)) {
                addColumn(grid);
            }
            row = 0;
        }
        // Stores the fill colour with empty text; a later tie writes its count here.
        grid[row][column] = BigRoadCell{_getResultColor(result.outcome), QString()};
        lastPlaced = std::pair(row, column);
        lastOutcome = result.outcome;
    }

    // The width is the longest row's; with no placed result it is 10 columns for an empty list or
    // 1 for a list of only ties.
    qsizetype width = 0;
    for (const auto& row : grid) {
        width = std::max(width, row.size());
    }
    if (width == 0) {
        width = results.isEmpty() ? kEmptyListWidth : 1;
    }
    while (grid.size() < kRows) {
        grid.append(QList<BigRoadCell>());
    }
    for (auto& row : grid) {
        row.resize(width);
    }
    return grid;
}

QRgb _getResultColor(QStringView outcome) {
    if (outcome.compare(Outcome::player, Qt::CaseInsensitive) == 0) {
        return kPlayerFill;
    }
    if (outcome.compare(Outcome::banker, Qt::CaseInsensitive) == 0) {
        return kBankerFill;
    }
    if (outcome.compare(Outcome::tie, Qt::CaseInsensitive) == 0) {
        return kTieFill;
    }
    return kOtherFill;
}

std::optional<QRgb> borderColorForFill(QRgb fill) {
    switch (fill) {
        case kPlayerFill:
            return kPlayerBorder;
        case kBankerFill:
            return kBankerBorder;
        case kTieFill:
            return kTieBorder;
        default:
            return std::nullopt;
    }
}

bool _areResultsEqual(const QList<BaccaratResult>& a, const QList<BaccaratResult>& b) {
    // The four-iterator form makes lists of different lengths unequal.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const BaccaratResult& x, const BaccaratResult& y) { return x.outcome == y.outcome; });
}

int usedColumnCount(const BigRoadGrid& grid) {
    const qsizetype columns = columnCount(grid);
    int lastUsed = -1;
    // Stops at the first empty column after a used one: used columns 0 to 2 followed by an empty
    // column give 3, and an all-empty grid gives 1.
    for (qsizetype column = 0; column < columns; ++column) {
        const bool used = std::any_of(grid.begin(), grid.end(), [column](const auto& row) {
            return column < row.size() && !row[column].isEmpty();
        });
        if (used) {
            lastUsed = static_cast<int>(column);
        } else if (lastUsed >= 0) {
            break;
        }
    }
    return std::max(lastUsed + 1, 1);
}

qreal scrollTargetForLatest(int usedColumns, qreal cellSize, qreal windowWidth) {
    // For example, 20 columns, a cell of 16 and a window of 600 give margin = min(200, 80) = 80,
    // content 320 and target 320 - 80 + 16 = 256; content of 80 or less gives 0.
    const qreal margin = std::min(windowWidth / 3, kMaxScrollMargin);
    const qreal contentWidth = usedColumns * cellSize;
    if (contentWidth <= margin) {
        return 0;
    }
    return std::max<qreal>(contentWidth - margin + cellSize, 0);
}

BoardSpacing fitBoardSpacing(int titleHeight, int contentHeight, int boxHeight) {
    BoardSpacing spacing;
    // Each trim lowers one part by one at a time until the total fits or the part reaches its
    // floor.
    const auto trim = [&](int& part, int floor) {
        while (spacing.height(titleHeight, contentHeight) > boxHeight && part > floor) {
            --part;
        }
    };
    // The order in which parts give way: the gap down to 2, the outer margin to 0, the padding to
    // 2, then the gap and the padding to 0.
    trim(spacing.gap, 2);
    trim(spacing.outer, 0);
    trim(spacing.padding, 2);
    trim(spacing.gap, 0);
    trim(spacing.padding, 0);
    return spacing;
}

}  // namespace big_road
