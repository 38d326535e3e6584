// The roads beyond the Big Road as data: the runs, the three derived roads and their grid, the
// preview of the next hand, the bead plate, and the shoe as text in and out.
#include <QtTest>

#include "roads/scoreboard.h"
#include "roads/shoe_text.h"
#include "shoes.h"

using namespace roads;

namespace {

// Draws each run as its side letter and length, for example "B2 P1"; any side other than Banker is
// drawn as P.
QString drawRuns(const QList<Run>& runs) {
    QStringList parts;
    for (const Run& run : runs) {
        parts << QStringLiteral("%1%2").arg(run.side == Side::Banker ? 'B' : 'P').arg(run.length);
    }
    return parts.join(QLatin1Char(' '));
}

// Red marks print R and every other mark prints B.
QString drawMarks(const QList<Mark>& marks) {
    QString drawn;
    for (const Mark mark : marks) {
        drawn += mark == Mark::Red ? QLatin1Char('R') : QLatin1Char('B');
    }
    return drawn;
}

// One character per derived road, in road order, with '-' where that hand would add no mark.
QString drawPreview(const std::array<std::optional<Mark>, kRoadCount>& preview) {
    QString drawn;
    for (const auto& mark : preview) {
        drawn += !mark                ? QLatin1Char('-')
                 : *mark == Mark::Red ? QLatin1Char('R')
                                      : QLatin1Char('B');
    }
    return drawn;
}

// Inverse of drawMarks: R gives Red, any other letter gives Blue.
QList<Mark> marksFrom(const QString& letters) {
    QList<Mark> marks;
    for (const QChar letter : letters) {
        marks << (letter == QLatin1Char('R') ? Mark::Red : Mark::Blue);
    }
    return marks;
}

// Six rows of the road's grid, one character per column: the mark's letter or '.'. A cell
// given two marks shows '?', so an overlap fails the comparison.
QStringList drawLayout(const QList<Mark>& marks, const RoadLayout& layout) {
    // Each row is as wide as the layout's column count, so a layout that claims too few columns
    // sends a cell outside the grid.
    QStringList rows(kRows, QString(layout.columns, QLatin1Char('.')));
    for (qsizetype i = 0; i < layout.cells.size(); ++i) {
        const Cell cell = layout.cells[i];
        // A cell outside the grid replaces the whole drawing with a one-line message, so the
        // comparison fails and names the mark. marks is indexed by the cell's position, so each
        // cell needs a mark at the same index.
        if (cell.row < 0 || cell.row >= kRows || cell.column < 0 || cell.column >= layout.columns) {
            return {QStringLiteral("mark %1 outside the grid").arg(i)};
        }
        QChar& slot = rows[cell.row][cell.column];
        slot = slot != QLatin1Char('.') ? QLatin1Char('?')
               : marks[i] == Mark::Red  ? QLatin1Char('R')
                                        : QLatin1Char('B');
    }
    return rows;
}

// A long shoe with every kind of hand: streaks past six, chops, ties and unreadable marks.
QString longShoe(int hands) {
    QString letters;
    // A fixed seed and a linear congruential step give the same shoe on every run, so a failure
    // can be replayed.
    quint32 state = 20251215;
    for (int i = 0; i < hands; ++i) {
        state = state * 1664525u + 1013904223u;
        // The upper bits of the state are used, and the thresholds split the 100 values into 45
        // for B, 44 for P, 9 for T and 2 for U.
        const quint32 draw = (state >> 16) % 100;
        letters += draw < 45   ? QLatin1Char('B')
                   : draw < 89 ? QLatin1Char('P')
                   : draw < 98 ? QLatin1Char('T')
                               : QLatin1Char('U');
    }
    return letters;
}

}  // namespace

class TestRoads : public QObject {
    Q_OBJECT

private slots:
    void cutsTheShoeIntoRuns_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QString>("runs");

        // Read as BB PP B PP BBB P B P, the thirteen hands give eight runs.
        QTest::newRow("worked example") << "BBPPBPPBBBPBP"
                                        << "B2 P2 B1 P2 B3 P1 B1 P1";
        QTest::newRow("leading ties") << "TTBBP"
                                      << "B2 P1";
        // Ties and unreadable marks neither end nor lengthen a run: B T B T T B is one Banker run
        // of three.
        QTest::newRow("a tie inside a run does not split it") << "BTBTTB"
                                                              << "B3";
        QTest::newRow("a tie between runs") << "BTP"
                                            << "B1 P1";
        QTest::newRow("trailing ties") << "BPPTT"
                                       << "B1 P2";
        QTest::newRow("an unreadable mark is skipped like a tie") << "PUPB"
                                                                  << "P2 B1";
        // Runs have no cap at six: the nine Banker hands form one run of nine, whatever the grid
        // does with them.
        QTest::newRow("a run longer than six is one run") << "PBBBBBBBBBP"
                                                          << "P1 B9 P1";
        // With no Banker or Player hand there are no runs at all.
        QTest::newRow("ties only") << "TTT"
                                   << "";
        QTest::newRow("empty shoe") << ""
                                    << "";
    }

    void cutsTheShoeIntoRuns() {
        QFETCH(QString, hands);
        // The letters become results through shoe, then runsOf cuts them into runs.
        QTEST(drawRuns(runsOf(shoe(hands))), "runs");
    }

    void derivesTheThreeRoadsAndThePreview_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QString>("road1");
        QTest::addColumn<QString>("road2");
        QTest::addColumn<QString>("road3");
        QTest::addColumn<QString>("ifBanker");
        QTest::addColumn<QString>("ifPlayer");

        // Thirteen hands give 10, 8 and 7 marks, so each later road begins later in the shoe. The
        // last two columns are the previews for a next B and a next P; in these rows, where both
        // give a mark, they give opposite colours.
        QTest::newRow("worked example") << "BBPPBPPBBBPBP"
                                        << "RRBBBRBBBR"
                                        << "BRRBRBBB"
                                        << "RRRBBRB"
                                        << "RRB"
                                        << "BBR";
        // The expected strings are the worked example's: ties before, inside and after runs change
        // no road and no preview.
        QTest::newRow("worked example with ties leading, inside a run and trailing")
            << "TBBTPPBPTPBBBTPBPTT"
            << "RRBBBRBBBR"
            << "BRRBRBBB"
            << "RRRBBRB"
            << "RRB"
            << "BBR";
        // Runs B2 P1: the big eye would start with the next hand either way.
        QTest::newRow("no road has started") << "BBP"
                                             << ""
                                             << ""
                                             << ""
                                             << "B--"
                                             << "R--";
        // Runs B1 P1: the next hand opening a third run is the big eye's first mark; lengthening
        // the second run compares it with the first, one hand past its length.
        QTest::newRow("two runs of one") << "BP"
                                         << ""
                                         << ""
                                         << ""
                                         << "R--"
                                         << "B--";
        // A single run, however long, gives no road a mark, and neither next hand would start one.
        QTest::newRow("one run") << "BBBB"
                                 << ""
                                 << ""
                                 << ""
                                 << "---"
                                 << "---";
        // Runs P1 B9 P1: B's second hand breaks the one-hand run before it, every later hand is
        // "longer" again; P after the long run breaks the shape.
        QTest::newRow("a run longer than six") << "PBBBBBBBBBP"
                                               << "BRRRRRRRB"
                                               << ""
                                               << ""
                                               << "BR-"
                                               << "RB-";
        // An empty shoe and a ties-only shoe behave alike: no marks and no preview.
        QTest::newRow("empty shoe") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "---"
                                    << "---";
        QTest::newRow("ties only") << "TT"
                                   << ""
                                   << ""
                                   << ""
                                   << "---"
                                   << "---";
    }

    void derivesTheThreeRoadsAndThePreview() {
        QFETCH(QString, hands);
        const Scoreboard board = buildScoreboard(shoe(hands));
        // derived holds the three roads in order; ifBanker and ifPlayer hold one optional mark per
        // road.
        QTEST(drawMarks(board.derived[0].marks), "road1");
        QTEST(drawMarks(board.derived[1].marks), "road2");
        QTEST(drawMarks(board.derived[2].marks), "road3");
        QTEST(drawPreview(board.ifBanker), "ifBanker");
        QTEST(drawPreview(board.ifPlayer), "ifPlayer");
    }

    // The preview is the mark the road really gains when that hand comes: checked after every
    // hand of a long shoe, for both sides and every road.
    void thePreviewIsWhatTheNextHandAdds() {
        // 300 hands from longShoe; sofar grows by one per pass, so every prefix from empty to 299
        // hands is checked.
        const QList<BaccaratResult> results = shoe(longShoe(300));
        QList<BaccaratResult> sofar;
        for (const BaccaratResult& result : results) {
            const Scoreboard now = buildScoreboard(sofar);
            // Each side's letter is paired with the preview the prefix's board gave for it.
            for (const auto& [letter, preview] : {std::pair(QStringLiteral("B"), now.ifBanker),
                                                  std::pair(QStringLiteral("P"), now.ifPlayer)}) {
                // The board is built anew with one more hand; marks already on a road must stay
                // exactly as they were.
                const Scoreboard next = buildScoreboard(sofar + shoe(letter));
                for (int road = 0; road < kRoadCount; ++road) {
                    const QList<Mark>& before = now.derived[road].marks;
                    const QList<Mark>& after = next.derived[road].marks;
                    QCOMPARE(after.mid(0, before.size()), before);
                    // A road gains exactly one mark when the preview has one and none otherwise,
                    // so an empty preview means that hand adds nothing.
                    QCOMPARE(after.size() - before.size(), preview[road] ? 1 : 0);
                    if (preview[road]) {
                        QCOMPARE(after.last(), *preview[road]);
                    }
                }
            }
            // The hand is appended only after the checks, so the empty board is the first one
            // checked.
            sofar.append(result);
        }
    }

    void laysOutARoadLikeTheBigRoad_data() {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("rows");

        // The marks group as RR, BBB, R, BBB, R: each change of colour starts a new column, five
        // in all.
        QTest::newRow("worked example's big eye")
            << "RRBBBRBBBR" << 5
            << QStringList{"RBRBR", "RB.B.", ".B.B.", ".....", ".....", "....."};
        // Six equal marks fill exactly one column of the six rows.
        QTest::newRow("six equal marks fill one column")
            << "BBBBBB" << 1 << QStringList{"B", "B", "B", "B", "B", "B"};
        // In the expected grid the seventh and eighth R continue from the top of the second
        // column, and the B after them opens a third.
        QTest::newRow("a seventh goes to the top of the next column, a change after it further")
            << "RRRRRRRRB" << 3 << QStringList{"RRB", "RR.", "R..", "R..", "R..", "R.."};
        // Every change of colour moves one column right along the top row.
        QTest::newRow("chops") << "RBRB" << 4
                               << QStringList{"RBRB", "....", "....", "....", "....", "...."};
        // No marks give zero columns and six empty rows.
        QTest::newRow("empty road") << "" << 0 << QStringList(kRows, QString());
    }

    void laysOutARoadLikeTheBigRoad() {
        QFETCH(QString, marks);
        const QList<Mark> road = marksFrom(marks);
        const RoadLayout layout = layOutRoad(road);
        QTEST(layout.columns, "columns");
        // One cell per mark, in the same order, which drawLayout relies on.
        QCOMPARE(layout.cells.size(), road.size());
        QTEST(drawLayout(road, layout), "rows");
    }

    void layoutOfTheWorkedExample() {
        // Road 2 groups as B, RR, B, R, BBB into five columns.
        const Scoreboard board = buildScoreboard(shoe(QStringLiteral("BBPPBPPBBBPBP")));
        // 2군 BRRBRBBB and 3군 RRRBBRB on their grids.
        QCOMPARE(drawLayout(board.derived[1].marks, board.derived[1].layout),
                 (QStringList{"BRBRB", ".R..B", "....B", ".....", ".....", "....."}));
        // Road 3 groups as RRR, BB, R, B into four columns.
        QCOMPARE(drawLayout(board.derived[2].marks, board.derived[2].layout),
                 (QStringList{"RBRB", "RB..", "R...", "....", "....", "...."}));
    }

    void laysBeadsSixToAColumn_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("labels");

        // Beads fill a column top to bottom, six per column, then move right: the eight hands give
        // B P T U B P in the first column and T B in the second. The unreadable bead has an empty
        // label, drawn as the space in the expected labels.
        QTest::newRow("every outcome in order")
            << "BPTUBPTB" << QStringList{"BT", "PB", "T.", "U.", "B.", "P."} << "뱅플타 뱅플타뱅";
        QTest::newRow("leading ties are beads too")
            << "TTB" << QStringList{"T", "T", "B", ".", ".", "."} << "타타뱅";
        // No hands, no columns: six empty rows.
        QTest::newRow("empty shoe") << "" << QStringList(kBeadRows, QString()) << "";
    }

    void laysBeadsSixToAColumn() {
        QFETCH(QString, hands);
        const QList<Bead> beads = beadPlate(shoe(hands));
        // Every hand is a bead, ties and unreadable marks included, unlike runs, which skip them.
        QCOMPARE(beads.size(), hands.size());
        // beadColumns gives the grid width for a bead count, two for these eight beads.
        QStringList rows(kBeadRows, QString(beadColumns(beads.size()), QLatin1Char('.')));
        QString labels;
        for (const Bead& bead : beads) {
            QChar& slot = rows[bead.row][bead.column];
            // Each cell may receive only one bead.
            QCOMPARE(slot, QLatin1Char('.'));
            slot = bead.kind == BeadKind::Banker   ? QLatin1Char('B')
                   : bead.kind == BeadKind::Player ? QLatin1Char('P')
                   : bead.kind == BeadKind::Tie    ? QLatin1Char('T')
                                                   : QLatin1Char('U');
            // An empty label is drawn as a space so the labels keep one character per bead.
            labels += bead.label.isEmpty() ? QStringLiteral(" ") : bead.label.toString();
        }
        QTEST(rows, "rows");
        QTEST(labels, "labels");
    }

    void readsAndWritesTheShoeAsText_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");

        // The output has six lines: the run lengths, the three roads, then the previews for a next
        // B and a next P, with '-' for no mark.
        QTest::newRow("worked example")
            << QByteArray("BBPPBPPBBBPBP\n")
            << QByteArray(
                   "runs: 2 2 1 2 3 1 1 1\nroad 1: RRBBBRBBBR\nroad 2: BRRBRBBB\n"
                   "road 3: RRRBBRB\nask B: R R B\nask P: B B R\n");
        // Spaces, tabs and CR-LF are skipped: the hands read as BBPPTB, runs 2 2 1, and only road
        // 1 has marks yet.
        QTest::newRow("whitespace anywhere and ties")
            << QByteArray(" B B\tP\r\nP T B\n")
            << QByteArray(
                   "runs: 2 2 1\nroad 1: RR\nroad 2: \nroad 3: \nask B: R R -\nask P: B B -\n");
        // Empty input is a valid empty shoe, not an error, and still prints all six lines.
        QTest::newRow("empty shoe") << QByteArray("")
                                    << QByteArray(
                                           "runs: \nroad 1: \nroad 2: \nroad 3: \n"
                                           "ask B: - - -\nask P: - - -\n");
    }

    void readsAndWritesTheShoeAsText() {
        QFETCH(QByteArray, input);
        const ParsedShoe parsed = parseShoeText(input.toStdString());
        // No bad offset means every byte was accepted.
        QVERIFY(!parsed.badOffset);
        QTEST(QByteArray::fromStdString(formatScoreboard(buildScoreboard(parsed.results))),
              "output");
    }

    void refusesAnyOtherCharacter_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("offset");

        // The offset is the zero-based position of the first refused byte: X at 2 here, the comma
        // at 1 below.
        QTest::newRow("a foreign letter") << QByteArray("BPX") << 2;
        QTest::newRow("lower case") << QByteArray("b") << 0;
        QTest::newRow("a comma between hands") << QByteArray("B,P") << 1;
        // Offsets count bytes, so a character of several bytes is reported at its first byte.
        QTest::newRow("a byte of a multi-byte character") << QByteArray("B\xeb\xb1\x85") << 1;
    }

    void refusesAnyOtherCharacter() {
        QFETCH(QByteArray, input);
        QFETCH(int, offset);
        const ParsedShoe parsed = parseShoeText(input.toStdString());
        QVERIFY(parsed.badOffset.has_value());
        QCOMPARE(*parsed.badOffset, std::size_t(offset));
        // On refusal no results come back, not even the hands before the bad byte.
        QVERIFY(parsed.results.isEmpty());
    }
};

QTEST_MAIN(TestRoads)
#include "test_roads.moc"
