// The roads card on screen: its titles and empty grids for an empty shoe, each road drawn in
// its own shape and colours, the bead plate's labelled discs, the preview lines, following the
// newest column after a change only, and the theme in force.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "shoes.h"
#include "theme/animated_theme.h"
#include "theme/theme.h"
#include "widgets/big_road_grid.h"
#include "widgets/road_strip.h"
#include "widgets/roads_card.h"

using roads::Mark;

namespace {

constexpr QRgb kRed = 0xFFE53935;
constexpr QRgb kBlue = 0xFF1E88E5;
const QString kWorkedExample = QStringLiteral("BBPPBPPBBBPBP");

QLabel* labelWithText(const QWidget& widget, const QString& text) {
    for (QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

QWidget* band(const RoadStrip& strip) {
    return strip.findChild<QScrollArea*>()->widget();
}

// The card as it is drawn, and where a grid cell of one of its strips stands on it.
QImage cardImage(RoadsCard& card) {
    return card.grab().toImage();
}
QPoint cellOrigin(const RoadsCard& card, const RoadStrip& strip, int column, int row) {
    return band(strip)->mapTo(&card, QPoint(column * strip.pitch(), row * strip.pitch()));
}

// Pixels inside one grid cell of a strip, counted by colour.
QHash<QRgb, int> cellColours(RoadsCard& card, const RoadStrip& strip, int column, int row) {
    const QImage image = cardImage(card);
    const QPoint origin = cellOrigin(card, strip, column, row);
    QHash<QRgb, int> counts;
    for (int y = 1; y < strip.pitch(); ++y) {
        for (int x = 1; x < strip.pitch(); ++x) {
            ++counts[image.pixel(origin + QPoint(x, y))];
        }
    }
    return counts;
}

QString alternating(int hands) {
    QString letters;
    for (int i = 0; i < hands; ++i) {
        letters += i % 2 == 0 ? QLatin1Char('B') : QLatin1Char('P');
    }
    return letters;
}

struct Shown {
    explicit Shown(const Theme& look, const QString& hands) : theme(look), card(theme) {
        card.setResults(shoe(hands));
        card.resize(700, card.sizeHint().height());
        card.show();
    }
    AnimatedTheme theme;
    RoadsCard card;
};

}  // namespace

class TestRoadsCard : public QObject {
    Q_OBJECT

private slots:
    void anEmptyShoeShowsTitlesAndEmptyGrids() {
        Shown shown(lightTheme(), QString());
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        for (const char* title :
             {"육매", "중국점 1군", "2군", "3군", "뱅커 나오면", "플레이어 나오면"}) {
            QLabel* label = labelWithText(shown.card, QString::fromUtf8(title));
            QVERIFY2(label && label->isVisible(), title);
        }
        for (RoadStrip* strip : {shown.card.beadPlate(), shown.card.derivedRoad(1),
                                 shown.card.derivedRoad(2), shown.card.derivedRoad(3)}) {
            QVERIFY(strip->isVisible());
            QCOMPARE(strip->usedColumns(), 0);
            // The grid fills the strip's width, and inside its cells only the card shows.
            QVERIFY(band(*strip)->width() >= strip->width());
            const QHash<QRgb, int> inside = cellColours(shown.card, *strip, 0, 0);
            QCOMPARE(inside.keys(), QList<QRgb>{lightTheme().card.rgba()});
        }
        const PreviewMarks::Marks none{};
        QCOMPARE(shown.card.ifBanker()->marks(), none);
        QCOMPARE(shown.card.ifPlayer()->marks(), none);
    }

    void drawsEachRoadInItsShape_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("road");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<RoadShape>("shape");

        // The worked example: 1군 RRBBBRBBBR, 2군 BRRBRBBB, 3군 RRRBBRB.
        constexpr auto ring = RoadShape::Ring, dot = RoadShape::Dot, slash = RoadShape::Slash;
        for (const bool dark : {false, true}) {
            const char* look = dark ? "dark" : "light";
            QTest::addRow("%s: 1군's first ring, red", look) << dark << 1 << 0 << 0 << kRed << ring;
            QTest::addRow("%s: 1군's ring in column 1, blue", look)
                << dark << 1 << 1 << 2 << kBlue << ring;
            QTest::addRow("%s: 2군's first dot, blue", look) << dark << 2 << 0 << 0 << kBlue << dot;
            QTest::addRow("%s: 2군's dot below in column 1, red", look)
                << dark << 2 << 1 << 1 << kRed << dot;
            QTest::addRow("%s: 3군's first slash, red", look)
                << dark << 3 << 0 << 0 << kRed << slash;
            QTest::addRow("%s: 3군's slash in column 3, blue", look)
                << dark << 3 << 3 << 0 << kBlue << slash;
        }
    }

    // Ring: the colour on its edge, the card in its middle. Dot: the colour in the middle.
    // Slash: the colour in the middle, the card in the corner it rises away from.
    void drawsEachRoadInItsShape() {
        QFETCH(bool, dark);
        QFETCH(int, road);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QRgb, colour);
        QFETCH(RoadShape, shape);
        const Theme& look = dark ? darkTheme() : lightTheme();
        Shown shown(look, kWorkedExample);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        const RoadStrip& strip = *shown.card.derivedRoad(road);
        const QImage image = cardImage(shown.card);
        const int pitch = strip.pitch();
        const QPoint origin = cellOrigin(shown.card, strip, column, row);
        const int left = origin.x();
        const int top = origin.y();
        const QRgb centre = image.pixel(left + pitch / 2, top + pitch / 2);
        const QRgb card = look.card.rgba();
        QCOMPARE(strip.shape(), shape);
        switch (shape) {
            case RoadShape::Ring:
                QCOMPARE(image.pixel(left + pitch / 2, top + 2), colour);
                QCOMPARE(centre, card);
                break;
            case RoadShape::Dot:
                QCOMPARE(centre, colour);
                QCOMPARE(image.pixel(left + 1, top + 1), card);
                break;
            case RoadShape::Slash:
                QCOMPARE(centre, colour);
                QCOMPARE(image.pixel(left + 2, top + 2), card);
                QCOMPARE(image.pixel(left + pitch - 2, top + pitch - 2), card);
                break;
            case RoadShape::Bead:
                QFAIL("a derived road drawn as beads");
        }
    }

    void theBeadPlateShowsEveryHandLabelled_data() {
        QTest::addColumn<int>("hand");
        QTest::addColumn<QRgb>("fill");
        QTest::addColumn<bool>("labelled");

        // B P T U B P T B: six down the first column, the rest in the second.
        QTest::newRow("Banker 뱅") << 0 << big_road::kBankerFill << true;
        QTest::newRow("Player 플") << 1 << big_road::kPlayerFill << true;
        QTest::newRow("Tie 타") << 2 << big_road::kTieFill << true;
        QTest::newRow("an unreadable mark: grey, no label") << 3 << big_road::kOtherFill << false;
        QTest::newRow("the seventh hand tops the second column") << 6 << big_road::kTieFill << true;
        QTest::newRow("the eighth below it") << 7 << big_road::kBankerFill << true;
    }

    void theBeadPlateShowsEveryHandLabelled() {
        QFETCH(int, hand);
        QFETCH(QRgb, fill);
        QFETCH(bool, labelled);
        Shown shown(darkTheme(), QStringLiteral("BPTUBPTB"));
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        QCOMPARE(shown.card.beadPlate()->usedColumns(), 2);
        const RoadStrip& plate = *shown.card.beadPlate();
        const QHash<QRgb, int> colours = cellColours(shown.card, plate, hand / 6, hand % 6);
        // Left of the centre, inside the border, where the label never reaches: the fill.
        const QPoint origin = cellOrigin(shown.card, plate, hand / 6, hand % 6);
        QCOMPARE(cardImage(shown.card).pixel(origin + QPoint(4, plate.pitch() / 2)), fill);
        QCOMPARE(colours.value(qRgb(255, 255, 255)) > 0, labelled);
    }

    void thePreviewShowsWhatTheNextHandWouldAdd() {
        Shown shown(lightTheme(), kWorkedExample);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        QCOMPARE(shown.card.ifBanker()->marks(),
                 (PreviewMarks::Marks{Mark::Red, Mark::Red, Mark::Blue}));
        QCOMPARE(shown.card.ifPlayer()->marks(),
                 (PreviewMarks::Marks{Mark::Blue, Mark::Blue, Mark::Red}));
        // Each line draws its three marks in their roads' colours: a ring, a dot, a slash.
        // Marks are 12 wide with 6 between them.
        const QImage image = cardImage(shown.card);
        const auto at = [&](const PreviewMarks* line, int x) {
            return image.pixel(line->mapTo(&shown.card, QPoint(x, line->height() / 2)));
        };
        QCOMPARE(at(shown.card.ifBanker(), 6), lightTheme().card.rgba());  // inside the ring
        QCOMPARE(at(shown.card.ifBanker(), 24), kRed);                     // the dot
        QCOMPARE(at(shown.card.ifPlayer(), 24), kBlue);
        QCOMPARE(at(shown.card.ifPlayer(), 41), kRed);  // on the slash
    }

    void followsTheNewestColumnOnlyAfterAChange() {
        const QString hands = alternating(240);
        Shown shown(lightTheme(), hands);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        const QList<RoadStrip*> strips{shown.card.beadPlate(), shown.card.derivedRoad(1),
                                       shown.card.derivedRoad(2), shown.card.derivedRoad(3)};
        for (RoadStrip* strip : strips) {
            QVERIFY(strip->scrollBar()->maximum() > 0);
            QTRY_COMPARE(strip->scrollBar()->value(), strip->scrollBar()->maximum());
            QTRY_VERIFY(!strip->isScrolling());
            strip->scrollBar()->setValue(0);
        }

        // The same outcomes from other marks: the user's scroll position stays.
        shown.card.setResults(shoe(hands, QStringLiteral("elsewhere")));
        shown.card.repaint();
        QCoreApplication::processEvents();
        for (RoadStrip* strip : strips) {
            QVERIFY(!strip->isScrolling());
            QCOMPARE(strip->scrollBar()->value(), 0);
        }

        // Six hands more add a column to every road: each follows it again.
        shown.card.setResults(shoe(hands + alternating(6)));
        for (RoadStrip* strip : strips) {
            QTRY_COMPARE(strip->scrollBar()->value(), strip->scrollBar()->maximum());
            QVERIFY(strip->scrollBar()->value() > 0);
        }
    }

    void followsTheThemeInForce() {
        Shown shown(lightTheme(), kWorkedExample);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.card));
        QLabel* title = labelWithText(shown.card, QStringLiteral("중국점 1군"));
        QCOMPARE(title->palette().color(QPalette::WindowText), lightTheme().labelSmall.color);
        QCOMPARE(shown.card.fill(), lightTheme().card);
        const auto cornerOfTheFirstCell = [&] {
            const RoadStrip& strip = *shown.card.derivedRoad(2);
            return cardImage(shown.card).pixel(cellOrigin(shown.card, strip, 0, 0) + QPoint(1, 1));
        };
        QCOMPARE(cornerOfTheFirstCell(), lightTheme().card.rgba());

        shown.theme.animateTo(darkTheme());
        QTRY_COMPARE(title->palette().color(QPalette::WindowText), darkTheme().labelSmall.color);
        QTRY_COMPARE(shown.card.fill(), darkTheme().card);
        QTRY_COMPARE(cornerOfTheFirstCell(), darkTheme().card.rgba());
    }
};

QTEST_MAIN(TestRoadsCard)
#include "test_roads_card.moc"
