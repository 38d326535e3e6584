// The Big Road board on screen: the empty state, the band's size, the disc colours, following
// the newest column after a change and leaving the user's scroll alone after equal results.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "shoes.h"
#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/big_road.h"
#include "widgets/big_road_band.h"
#include "widgets/big_road_grid.h"

namespace {

// 120 hands that change winner every time: 120 columns, wider than any test window.
QString alternating(int hands) {
    QString letters;
    for (int i = 0; i < hands; ++i) {
        letters += i % 2 == 0 ? QLatin1Char('P') : QLatin1Char('B');
    }
    return letters;
}

QLabel* labelWithText(const QWidget& widget, const QString& text) {
    for (QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

// Shows the board with `hands` in a 300 x 200 window and waits for its first glide, to the
// newest of the 120 alternating columns, to end; returns its scroll bar.
QScrollBar* showAtTheNewestColumn(BigRoad& board, const QString& hands) {
    board.setResults(shoe(hands));
    board.resize(300, 200);
    board.show();
    if (!QTest::qWaitForWindowExposed(&board)) {
        return nullptr;
    }
    QScrollBar* bar = board.findChild<QScrollArea*>()->horizontalScrollBar();
    if (!QTest::qWaitFor(
            [&] { return bar->value() == 120 * 16 - 80 + 16 && !board.isScrolling(); })) {
        return nullptr;
    }
    return bar;
}

}  // namespace

class TestBigRoad : public QObject {
    Q_OBJECT

private slots:
    void emptyListShowsOnlyTheNotice() {
        AnimatedTheme theme(lightTheme());
        BigRoad board(theme);
        board.resize(300, 200);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));

        QLabel* notice = labelWithText(board, QStringLiteral("결과 데이터가 없습니다."));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(board.sizeHint().height(), BigRoad::kEmptyHeight);
        QCOMPARE(labelWithText(board, QStringLiteral("대길표"))->isVisible(), false);

        board.repaint();
        QCoreApplication::processEvents();
        QVERIFY(!board.isScrolling());
    }

    void bandFollowsTheGrid_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<int>("columns");

        QTest::newRow("worked example") << "BBBBBBBPPB" << 4;
        QTest::newRow("ties only: one column of empty discs") << "TTT" << 1;
        QTest::newRow("streak of seven") << "PPPPPPP" << 2;
    }

    void bandFollowsTheGrid() {
        QFETCH(QString, hands);
        QFETCH(int, columns);
        AnimatedTheme theme(lightTheme());
        BigRoad board(theme);
        board.setResults(shoe(hands));
        board.resize(300, 200);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));

        QVERIFY(labelWithText(board, QStringLiteral("대길표"))->isVisible());
        QVERIFY(!labelWithText(board, QStringLiteral("결과 데이터가 없습니다."))->isVisible());
        const auto* band = board.findChild<BigRoadBand*>();
        QVERIFY(band);
        QCOMPARE(band->height(), 108);
        QCOMPARE(band->width(), columns * 18);
        const auto* area = board.findChild<QScrollArea*>();
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(area->viewport()->height(), 108);
        // Card, title, band and the scroll bar below it fit the dashboard's 166-pixel box.
        QVERIFY(board.sizeHint().height() <= 166);
    }

    void paintsDiscsInOutcomeColours_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QRgb>("fill");

        QTest::newRow("Banker on top") << "BBP" << 0 << 0 << big_road::kBankerFill;
        QTest::newRow("Banker below") << "BBP" << 1 << 0 << big_road::kBankerFill;
        QTest::newRow("Player in the next column") << "BBP" << 0 << 1 << big_road::kPlayerFill;
        QTest::newRow("Unknown is grey") << "BU" << 0 << 1 << big_road::kOtherFill;
        QTest::newRow("a tie turns the last disc green") << "BUT" << 0 << 1 << big_road::kTieFill;
    }

    // Inside each disc, left of the centre where a tie count is never written, the fill shows.
    void paintsDiscsInOutcomeColours() {
        QFETCH(QString, hands);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QRgb, fill);
        AnimatedTheme theme(darkTheme());
        BigRoad board(theme);
        board.setResults(shoe(hands));
        board.resize(300, 200);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));

        const QImage image = board.findChild<BigRoadBand*>()->grab().toImage();
        QCOMPARE(image.pixel(column * 18 + 5, row * 18 + 9), fill);
    }

    void followsTheNewestColumnOnlyAfterAChange_data() {
        QTest::addColumn<QList<BaccaratResult>>("next");
        QTest::addColumn<qreal>("cellSize");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("target");

        const QString hands = alternating(120);
        QString lastChanged = hands;
        lastChanged.back() = QLatin1Char('P');

        // Window 300 wide: the margin is 80. 120 columns: 120 x 16 - 80 + 16 = 1856.
        QTest::newRow("same outcomes, other coordinates")
            << shoe(hands, QStringLiteral("elsewhere")) << 16.0 << false << 0;
        QTest::newRow("last outcome changed: 119 columns")
            << shoe(lastChanged) << 16.0 << true << 119 * 16 - 80 + 16;
        QTest::newRow("one result more: 121 columns")
            << shoe(hands + QLatin1Char('P')) << 16.0 << true << 121 * 16 - 80 + 16;
        QTest::newRow("cell size changed") << shoe(hands) << 20.0 << true << 120 * 20 - 80 + 20;
    }

    void followsTheNewestColumnOnlyAfterAChange() {
        QFETCH(QList<BaccaratResult>, next);
        QFETCH(qreal, cellSize);
        QFETCH(bool, scrolls);
        QFETCH(int, target);

        AnimatedTheme theme(lightTheme());
        BigRoad board(theme);
        // The first frame queues the first scroll.
        QScrollBar* bar = showAtTheNewestColumn(board, alternating(120));
        QVERIFY2(bar, "the first glide did not reach the newest column");

        // The user scrolls back to the start; then the holder hands over the next results.
        bar->setValue(0);
        board.setResults(next);
        board.setCellSize(cellSize);
        board.repaint();
        QCoreApplication::processEvents();

        QCOMPARE(board.isScrolling(), scrolls);
        if (scrolls) {
            QVERIFY2(target <= bar->maximum(), "the target must lie inside the scroll range");
            QTRY_COMPARE(bar->value(), target);
        } else {
            QCOMPARE(bar->value(), 0);
        }
    }

    // A hand that adds no column leaves the newest column where it stands: no glide runs, so
    // none of its frames is drawn.
    void aHandThatAddsNoColumnStartsNoGlide() {
        AnimatedTheme theme(lightTheme());
        BigRoad board(theme);
        const QString hands = alternating(120);
        QScrollBar* bar = showAtTheNewestColumn(board, hands);
        QVERIFY2(bar, "the first glide did not reach the newest column");

        // The last hand's winner again: a second disc under it, in the same column.
        board.setResults(shoe(hands + hands.back()));
        board.repaint();
        QCoreApplication::processEvents();
        QVERIFY(!board.isScrolling());
        QCOMPARE(bar->value(), 120 * 16 - 80 + 16);
    }

    void scrollStaysInsideTheRange() {
        AnimatedTheme theme(lightTheme());
        BigRoad board(theme);
        board.setResults(shoe(alternating(20)));
        board.resize(300, 200);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QScrollBar* bar = board.findChild<QScrollArea*>()->horizontalScrollBar();

        // 20 x 16 - 80 + 16 = 256 lies beyond the end of a 360-wide band in a 288-wide view.
        QTRY_COMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->maximum(), 20 * 18 - 288);
    }

    void followsTheThemeInForce() {
        AnimatedTheme theme(lightTheme());
        BigRoad board(theme);
        board.setResults(shoe("PB"));
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        QLabel* title = labelWithText(board, QStringLiteral("대길표"));
        QCOMPARE(title->palette().color(QPalette::WindowText), lightTheme().labelLarge.color);
        QCOMPARE(title->font().weight(), QFont::Bold);

        theme.animateTo(darkTheme());
        QTRY_COMPARE(title->palette().color(QPalette::WindowText), darkTheme().labelLarge.color);
    }
};

QTEST_MAIN(TestBigRoad)
#include "test_big_road.moc"
