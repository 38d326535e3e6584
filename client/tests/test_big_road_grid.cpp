// The Big Road grid as data: placement of streaks and ties, the widths of degenerate boards,
// the outcome colours, result equality and the target of the follow-the-newest-column scroll.
#include <QtTest>

#include "widgets/big_road_grid.h"

namespace {

// One letter per hand: P Player, B Banker, T Tie, U Unknown.
QList<BaccaratResult> shoe(const QString& letters) {
    // Each letter becomes one result: the second field is the same for every hand and the third
    // counts hands from 1, so "PB" gives positions 1 and 2, which lets the equality tests change
    // either field on its own.
    QList<BaccaratResult> results;
    int position = 0;
    for (const QChar letter : letters) {
        QString outcome;
        switch (letter.unicode()) {
            case 'P':
                outcome = QStringLiteral("Player");
                break;
            case 'B':
                outcome = QStringLiteral("Banker");
                break;
            case 'T':
                outcome = QStringLiteral("Tie");
                break;
            // Any letter other than P, B or T, not only U, becomes "Unknown", which the grid
            // paints grey.
            default:
                outcome = QStringLiteral("Unknown");
        }
        results.append({outcome, QStringLiteral("shoe"), QString::number(++position)});
    }
    return results;
}

// A row drawn as one character per cell: '.' empty, P/B/U a result disc, a digit the count on
// a tie cell. Anything else on the board shows as '?', so an unexpected colour fails the test.
QString drawRow(const QList<BigRoadCell>& row) {
    QString drawn;
    for (const BigRoadCell& cell : row) {
        // An empty cell that still carries text would be a stray tie count with no disc, so it is
        // drawn as '?' rather than '.'.
        if (cell.isEmpty()) {
            drawn += cell.text.isEmpty() ? QLatin1Char('.') : QLatin1Char('?');
        } else if (*cell.color == big_road::kTieFill) {
            drawn += cell.text;
        } else if (!cell.text.isEmpty()) {
            drawn += QLatin1Char('?');
        } else if (*cell.color == big_road::kPlayerFill) {
            drawn += QLatin1Char('P');
        } else if (*cell.color == big_road::kBankerFill) {
            drawn += QLatin1Char('B');
        } else if (*cell.color == big_road::kOtherFill) {
            drawn += QLatin1Char('U');
        } else {
            drawn += QLatin1Char('?');
        }
    }
    return drawn;
}

// One string per grid row, top to bottom, each with one character per column; the worked example
// gives "BBPB" for row 0 and "B..." for rows 2 to 5.
QStringList drawGrid(const BigRoadGrid& grid) {
    QStringList rows;
    for (const auto& row : grid) {
        rows.append(drawRow(row));
    }
    return rows;
}

}  // namespace

class TestBigRoadGrid : public QObject {
    Q_OBJECT

private slots:
    void buildsGrid_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QStringList>("rows");

        // Six Bankers fill column 0, the seventh starts column 1 at the top rather than running
        // sideways, the two Players share column 2 and the last Banker opens column 3.
        QTest::newRow("worked example: Banker x7, Player, Player, Banker")
            << "BBBBBBBPPB" << QStringList{"BBPB", "B.P.", "B...", "B...", "B...", "B..."};
        QTest::newRow("six equal winners fill column 0")
            << "PPPPPP" << QStringList{"P", "P", "P", "P", "P", "P"};
        QTest::newRow("a seventh goes to the top of column 1")
            << "PPPPPPP" << QStringList{"PP", "P.", "P.", "P.", "P.", "P."};
        QTest::newRow("an eighth below it, then a change opens column 2")
            << "PPPPPPPPB" << QStringList{"PPB", "PP.", "P..", "P..", "P..", "P.."};
        QTest::newRow("change of winner after a long streak")
            << "BBBBBBBBBBBBBP" << QStringList{"BBBP", "BB..", "BB..", "BB..", "BB..", "BB.."};
        // Ties before any disc have nothing to mark, so they are dropped and Player starts column
        // 0.
        QTest::newRow("ties before the first result are not recorded")
            << "TTPB" << QStringList{"PB", "..", "..", "..", "..", ".."};
        QTest::newRow("ties only: one empty column") << "TTT" << QStringList(6, ".");
        QTest::newRow("empty list: ten empty columns") << "" << QStringList(6, "..........");
        QTest::newRow("Unknown opens its own column, and Player after it another")
            << "PUP" << QStringList{"PUP", "...", "...", "...", "...", "..."};
        QTest::newRow("Unknown continues its own run")
            << "BUUB" << QStringList{"BUB", ".U.", "...", "...", "...", "..."};
        // The three ties turn the Player disc green with the count 3 written on it, and Banker
        // still opens the next column.
        QTest::newRow("a run of ties adds up on the last placed disc")
            << "PTTTB" << QStringList{"3B", "..", "..", "..", "..", ".."};
        QTest::newRow("ties mark the disc placed just before them")
            << "PPTBT" << QStringList{"P1", "1.", "..", "..", "..", ".."};
        // The tied Player disc counts as filled, so the next Player continues the streak below it
        // in the same column.
        QTest::newRow("a tie cell counts as filled")
            << "PTP" << QStringList{"1", "P", ".", ".", ".", "."};
        // The seventh Banker sits at the top of column 1, the tie marks it with 1, and the eighth
        // Banker goes below it in that column.
        QTest::newRow("tie on a streak's continuation column")
            << "BBBBBBBTB" << QStringList{"B1", "BB", "B.", "B.", "B.", "B."};
    }

    void buildsGrid() {
        QFETCH(QString, hands);
        // The grid holds rows on the outside, each a list of columns, so its size is always the
        // row count.
        const BigRoadGrid grid = big_road::_buildBigRoadGrid(shoe(hands));
        QCOMPARE(grid.size(), big_road::kRows);
        QTEST(drawGrid(grid), "rows");
    }

    void resultColor_data() {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QRgb>("fill");

        // Matching ignores case but needs the whole word: "pLAYER" is blue while "Players" falls
        // through to grey.
        QTest::newRow("Player") << "Player" << QRgb(0xFF1E88E5);
        QTest::newRow("player, any case") << "pLAYER" << QRgb(0xFF1E88E5);
        QTest::newRow("Banker") << "Banker" << QRgb(0xFFE53935);
        QTest::newRow("BANKER") << "BANKER" << QRgb(0xFFE53935);
        QTest::newRow("Tie") << "Tie" << QRgb(0xFF43A047);
        QTest::newRow("tie") << "tie" << QRgb(0xFF43A047);
        QTest::newRow("Unknown") << "Unknown" << QRgb(0xFFBDBDBD);
        QTest::newRow("empty") << "" << QRgb(0xFFBDBDBD);
        QTest::newRow("near miss") << "Players" << QRgb(0xFFBDBDBD);
    }

    void resultColor() {
        QFETCH(QString, outcome);
        QFETCH(QRgb, fill);
        QCOMPARE(big_road::_getResultColor(outcome), fill);
    }

    void borderColor_data() {
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<bool>("ownBorder");
        QTest::addColumn<QRgb>("border");

        QTest::newRow("blue") << QRgb(0xFF1E88E5) << true << QRgb(0xFF1565C0);
        QTest::newRow("red") << QRgb(0xFFE53935) << true << QRgb(0xFFC62828);
        QTest::newRow("green") << QRgb(0xFF43A047) << true << QRgb(0xFF2E7D32);
        // Grey has no border of its own, so only the missing value is checked; the border entry in
        // that row is never read.
        QTest::newRow("grey takes the divider") << QRgb(0xFFBDBDBD) << false << QRgb(0);
    }

    void borderColor() {
        QFETCH(QRgb, fill);
        QFETCH(bool, ownBorder);
        const std::optional<QRgb> border = big_road::borderColorForFill(fill);
        QCOMPARE(border.has_value(), ownBorder);
        if (ownBorder) {
            QTEST(*border, "border");
        }
    }

    void resultsEquality_data() {
        QTest::addColumn<QList<BaccaratResult>>("left");
        QTest::addColumn<QList<BaccaratResult>>("right");
        QTest::addColumn<bool>("equal");

        // The moved copy changes only the two position fields of every result, while the changed
        // copy turns the third hand from Tie into Banker.
        const QList<BaccaratResult> base = shoe("PBTP");
        QList<BaccaratResult> moved = base;
        for (BaccaratResult& result : moved) {
            result.dataX = QStringLiteral("elsewhere");
            result.dataY += QStringLiteral("0");
        }
        QList<BaccaratResult> changed = base;
        changed[2].outcome = QStringLiteral("Banker");

        QTest::newRow("same outcomes, other coordinates") << base << moved << true;
        QTest::newRow("both empty") << QList<BaccaratResult>() << QList<BaccaratResult>() << true;
        QTest::newRow("one outcome changed") << base << changed << false;
        QTest::newRow("one result more") << base << shoe("PBTPP") << false;
        QTest::newRow("a prefix") << base << shoe("PBT") << false;
        QTest::newRow("empty against some") << QList<BaccaratResult>() << base << false;
    }

    void resultsEquality() {
        QFETCH(QList<BaccaratResult>, left);
        QFETCH(QList<BaccaratResult>, right);
        // Both orders are checked so that a length or prefix test done on one side only would
        // fail.
        QTEST(big_road::_areResultsEqual(left, right), "equal");
        QTEST(big_road::_areResultsEqual(right, left), "equal");
    }

    void usedColumns_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<int>("columns");

        QTest::newRow("worked example") << "BBBBBBBPPB" << 4;
        QTest::newRow("streak of eight") << "PPPPPPPP" << 2;
        QTest::newRow("ties only count as one") << "TTTT" << 1;
        // An empty list still counts one column, matching the single empty column the ties-only
        // board shows.
        QTest::newRow("empty list counts as one") << "" << 1;
        QTest::newRow("alternating") << "PBPBPBPBPBPB" << 12;
    }

    void usedColumns() {
        QFETCH(QString, hands);
        QTEST(big_road::usedColumnCount(big_road::_buildBigRoadGrid(shoe(hands))), "columns");
    }

    void usedColumnsStopAtTheFirstGap() {
        // A 6 by 5 grid of empty cells, coloured by hand, lets the count see gaps that the builder
        // would never leave.
        BigRoadGrid grid(big_road::kRows, QList<BigRoadCell>(5));
        grid[0][1].color = big_road::kPlayerFill;  // an empty column 0 before it is skipped
        grid[2][2].color = big_road::kTieFill;
        grid[0][4].color = big_road::kBankerFill;  // after the empty column 3: not counted
        // Column 0 is empty before any use, columns 1 and 2 hold a disc, and the empty column 3
        // ends the count at 3, so the Banker in column 4 is ignored.
        QCOMPARE(big_road::usedColumnCount(grid), 3);
    }

    void scrollTarget_data() {
        QTest::addColumn<qreal>("windowWidth");
        QTest::addColumn<int>("usedColumns");
        QTest::addColumn<qreal>("target");

        // In these rows the target is columns x 16 minus a margin plus 16, floored at 0: the
        // margin is 80 for the 300 and 1200 wide windows, 50 for 150 and 10 for 30, so 10 x 16 -
        // 80 + 16 = 96 and 16 - 10 + 16 = 22.
        QTest::newRow("300 wide, 10 columns") << 300.0 << 10 << 96.0;
        QTest::newRow("300 wide, 5 columns: 80 is not above 80") << 300.0 << 5 << 0.0;
        QTest::newRow("150 wide, 3 columns: 48 is not above 50") << 150.0 << 3 << 0.0;
        QTest::newRow("150 wide, 4 columns") << 150.0 << 4 << 30.0;
        QTest::newRow("wide window keeps the margin at 80") << 1200.0 << 10 << 96.0;
        QTest::newRow("narrow window, one column") << 30.0 << 1 << 22.0;
    }

    void scrollTarget() {
        QFETCH(qreal, windowWidth);
        QFETCH(int, usedColumns);
        QTEST(big_road::scrollTargetForLatest(usedColumns, 16, windowWidth), "target");
    }

    // The band (108) and its scroll bar (8) keep their size in the 166-pixel box whatever the
    // title's font; the spacing gives way, the title gap first.
    void theSpacingGivesWayToATallTitle_data() {
        QTest::addColumn<int>("titleHeight");
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("gap");

        // The box leaves 166 - 116 = 50 for the title and spacing, and in these rows outer and
        // padding count twice and the gap once: 24 + 2 x 4 + 2 x 6 + 6 = 50 exactly, and a 34
        // title leaves 16 = 2 x 1 + 2 x 6 + 2.
        QTest::newRow("the usual title keeps the usual spacing") << 21 << 4 << 6 << 6;
        QTest::newRow("exactly full") << 24 << 4 << 6 << 6;
        QTest::newRow("the gap gives way first") << 26 << 4 << 6 << 4;
        QTest::newRow("then the outer margin") << 34 << 1 << 6 << 2;
        QTest::newRow("then the padding") << 40 << 0 << 4 << 2;
        QTest::newRow("everything") << 50 << 0 << 0 << 0;
    }

    void theSpacingGivesWayToATallTitle() {
        QFETCH(int, titleHeight);
        const big_road::BoardSpacing spacing = big_road::fitBoardSpacing(titleHeight, 116, 166);
        QTEST(spacing.outer, "outer");
        QTEST(spacing.padding, "padding");
        QTEST(spacing.gap, "gap");
        // Whatever the split, the total must still fit the box, so a row whose numbers add up
        // wrong fails here too.
        QVERIFY(spacing.height(titleHeight, 116) <= 166);
    }
};

// The tests use only the grid's data functions and draw no widget, so a console application is
// enough.
QTEST_GUILESS_MAIN(TestBigRoadGrid)
#include "test_big_road_grid.moc"
