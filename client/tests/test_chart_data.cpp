// The charts' data: streak tables per side, the streak comparison series and the ten-hand
// moving win rate, from small shoes whose answers can be counted by hand.
#include <QtTest>

#include "widgets/chart_data.h"

using namespace chart_data;
#include "shoes.h"

namespace {

// "3:1,1:1" for {1: 1, 3: 1}, in table order: lengths ascending.
QString writeTable(const StreakTable& table) {
    // An empty table gives an empty string, which the data rows use for a side with no runs.
    // Entries come out in the table's own iteration order.
    QStringList entries;
    for (const auto& [length, count] : table) {
        entries.append(QStringLiteral("%1:%2").arg(length).arg(count));
    }
    return entries.join(QLatin1Char(','));
}

// "1:1,2:0" for the points ("1", 1), ("2", 0).
QString writeSeries(const QList<ChartDataCategory>& points) {
    // Points keep their list order, and an empty list gives "", so the "empty: no points" row
    // compares against an empty string.
    QStringList entries;
    for (const ChartDataCategory& point : points) {
        entries.append(point.x + QLatin1Char(':') + QString::number(point.y));
    }
    return entries.join(QLatin1Char(','));
}

}  // namespace

class TestChartData : public QObject {
    Q_OBJECT

private slots:
    // Each letter of `hands` is one result handed to shoe(). Trace of the first row, "PPTPBBP":
    // the Player run PP passes over the T, so the next P makes it 3; BB ends it, and the last P is
    // a run of 1, giving {1:1, 3:1}. Banker has one run of 2.
    void streaks_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("banker");

        QTest::newRow("a tie does not break a run") << "PPTPBBP"
                                                    << "1:1,3:1"
                                                    << "2:1";
        // U closes the Player run instead of being passed over like a tie, so the two Ps count as
        // two runs of 1.
        QTest::newRow("Unknown breaks a run") << "PUP"
                                              << "1:2"
                                              << "";
        QTest::newRow("ties only") << "TTTT"
                                   << ""
                                   << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("ties before the first run") << "TTBBBP"
                                                   << "1:1"
                                                   << "3:1";
        // The last run counts without a later hand to close it: PPP, T, P is one Player run of 4.
        QTest::newRow("run still going at the end") << "BPPPTP"
                                                    << "4:1"
                                                    << "1:1";
        // Runs of equal length add up in one entry: the two PP runs give 2:2, and the two lone Bs
        // give 1:2.
        QTest::newRow("same length twice") << "PPBPPB"
                                           << "2:2"
                                           << "1:2";
    }

    // Both sides are read from the same result list; only the side name passed in changes.
    void streaks() {
        QFETCH(QString, hands);
        const QList<BaccaratResult> results = shoe(hands);
        QTEST(writeTable(_calculateStreaks(u"Player", results)), "player");
        QTEST(writeTable(_calculateStreaks(u"Banker", results)), "banker");
    }

    // Both series run over lengths 1 up to the longest run of either side, with 0 where a side has
    // no run of that length. A shoe with no run at all still yields one point at length 1, but an
    // empty shoe yields none.
    void streakComparison_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("banker");

        QTest::newRow("lengths 1 to 3 in both series") << "PPTPBBP"
                                                       << "1:1,2:0,3:1"
                                                       << "1:0,2:1,3:0";
        QTest::newRow("ties only: one length of nothing") << "TTTTTTTTTTTT"
                                                          << "1:0"
                                                          << "1:0";
        QTest::newRow("Unknown only: one length of nothing") << "UU"
                                                             << "1:0"
                                                             << "1:0";
        QTest::newRow("empty: no points") << ""
                                          << ""
                                          << "";
        // Player's longest run is 1 and Banker's is 5, so Player's series is padded with zeros up
        // to 5.
        QTest::newRow("longest from the other side") << "PBBBBB"
                                                     << "1:1,2:0,3:0,4:0,5:0"
                                                     << "1:0,2:0,3:0,4:0,5:1";
    }

    // The map must hold both keys in this order even when the series are empty. Each point carries
    // its side's fixed colour.
    void streakComparison() {
        QFETCH(QString, hands);
        const SeriesMap<ChartDataCategory> series = _prepareStreakComparisonData(shoe(hands));
        QCOMPARE(series.keys(), (QStringList{"Banker", "Player"}));
        QTEST(writeSeries(series.value("Player")), "player");
        QTEST(writeSeries(series.value("Banker")), "banker");
        for (const ChartDataCategory& point : series.value("Player")) {
            QCOMPARE(point.color, QRgb(0xFF64B5F6));
        }
        for (const ChartDataCategory& point : series.value("Banker")) {
            QCOMPARE(point.color, QRgb(0xFFE57373));
        }
    }

    // A point stands for a window of ten hands: x is the index of its newest hand, y is the Player
    // share of the Player and Banker hands in it, as a percent. "PBPBPBPBPP" has 6 P and 4 B,
    // giving one point (9, 60).
    void gameFlow_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QList<QPointF>>("player");

        QTest::newRow("exactly ten: one point at 9") << "PBPBPBPBPP" << QList<QPointF>{{9, 60}};
        QTest::newRow("4 Player, 3 Banker, 3 ties")
            << "PTBPTBPTBP" << QList<QPointF>{{9, 400.0 / 7}};
        // Windows end at 9, 10 and 11. The first holds P and nine ties (100), the second only ties
        // and is dropped, the third nine ties and B (0).
        QTest::newRow("a window of ten ties leaves a gap")
            << "P" + QString(10, QLatin1Char('T')) + "B" << QList<QPointF>{{9, 100}, {11, 0}};
        // Eleven hands. The first window has one P and one B (50); the second drops a U and gains
        // a P, so 2 of 3 (66.67).
        QTest::newRow("Unknown counts in neither side")
            << "UUUUUUUUPB" + QStringLiteral("P") << QList<QPointF>{{9, 50}, {10, 200.0 / 3}};
        // Each step loses a P at the front and gains a B at the back: 10/10, then 9/10, then 8/10.
        QTest::newRow("windows slide one hand at a time")
            << "PPPPPPPPPPBB" << QList<QPointF>{{9, 100}, {10, 90}, {11, 80}};
        // No window has a decided hand, so both series are empty, though gameFlow still expects
        // both keys.
        QTest::newRow("ten ties: both series empty")
            << QString(10, QLatin1Char('T')) << QList<QPointF>();
    }

    // QCOMPARE on doubles is Qt's fuzzy comparison, so values such as 400/7 need not match to the
    // last bit.
    void gameFlow() {
        QFETCH(QString, hands);
        QFETCH(QList<QPointF>, player);
        const SeriesMap<ChartDataNumeric> series = _prepareGameFlowData(shoe(hands));
        QCOMPARE(series.keys(), (QStringList{"Banker", "Player"}));
        const QList<ChartDataNumeric> players = series.value("Player");
        const QList<ChartDataNumeric> bankers = series.value("Banker");
        QCOMPARE(players.size(), player.size());
        QCOMPARE(bankers.size(), player.size());
        for (qsizetype i = 0; i < player.size(); ++i) {
            QCOMPARE(players[i].x, player[i].x());
            QCOMPARE(players[i].y, player[i].y());
            // Ties and Unknown count in neither share, so the two always make 100.
            QCOMPARE(bankers[i].x, player[i].x());
            QCOMPARE(bankers[i].y, 100 - player[i].y());
        }
    }

    // Over a long mixed shoe, every point is the share counted afresh in its own window.
    void gameFlowMatchesWindowByWindowCounts() {
        // A fixed-seed linear congruential step in wrapping 32-bit arithmetic makes the same
        // 300-hand shoe on every run. The letter pool holds 4 P, 4 B, 3 T and 1 U in every 12.
        QString hands;
        quint32 seed = 7;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245 + 12345;
            hands += QStringLiteral("PBPBPBPBTTTU")[int(seed >> 16) % 12];
        }
        // Hands 100 to 111 become ties, so the windows ending at 109, 110 and 111 have no decided
        // hand and must be left out.
        hands.replace(100, 12, QString(12, QLatin1Char('T')));  // and a gap
        const QList<BaccaratResult> results = shoe(hands);
        const SeriesMap<ChartDataNumeric> series = _prepareGameFlowData(results);

        QList<ChartDataNumeric> expected;
        // Every window is counted from scratch, so the result is checked against plain counting
        // rather than against however the function moves its window.
        for (int newest = 9; newest < hands.size(); ++newest) {
            const QString window = hands.mid(newest - 9, 10);
            const int players = int(window.count(QLatin1Char('P')));
            const int decided = players + int(window.count(QLatin1Char('B')));
            if (decided > 0) {
                expected.append({double(newest), double(players) / decided * 100});
            }
        }
        // Proves that at least one window was skipped, so the gap case really ran.
        QVERIFY(expected.size() < hands.size() - 9);
        QCOMPARE(series.value("Player"), expected);
    }

    // Fewer than ten results give an empty map with no keys at all. Ten ties, by contrast, give
    // both keys with empty series.
    void gameFlowWantsTenResults() {
        QVERIFY(_prepareGameFlowData(shoe("PBPBPBPBP")).isEmpty());
        QVERIFY(_prepareGameFlowData(shoe("")).isEmpty());
        QCOMPARE(_prepareGameFlowData(shoe("PBPBPBPBPB")).size(), 2);
    }

    void gameFlowFourThreeThreeExactly() {
        const SeriesMap<ChartDataNumeric> series = _prepareGameFlowData(shoe("PTBPTBPTBP"));
        // These check the exact expression, and then, apart from QCOMPARE's fuzzy match, a fixed
        // decimal bound.
        QCOMPARE(series.value("Player").first().y, 4.0 / 7.0 * 100);
        QCOMPARE(series.value("Banker").first().y, 3.0 / 7.0 * 100);
        QVERIFY(qAbs(series.value("Player").first().y - 57.142857) < 1e-6);
        QVERIFY(qAbs(series.value("Banker").first().y - 42.857142) < 1e-6);
    }

    // The rows fit the larger of 5 and points / 4 rounded down: 21/4 = 5, 24/4 = 6, 591/4 = 147.
    void labelInterval_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("interval");

        QTest::newRow("1") << 1 << 5;
        QTest::newRow("20") << 20 << 5;
        QTest::newRow("21: a quarter rounded down") << 21 << 5;
        QTest::newRow("23") << 23 << 5;
        QTest::newRow("24") << 24 << 6;
        QTest::newRow("40") << 40 << 10;
        QTest::newRow("591") << 591 << 147;
    }

    void labelInterval() {
        QFETCH(int, points);
        QTEST(gameFlowLabelInterval(points), "interval");
    }

    // The game-flow chart labels both ends (first and last hand) and the steps between them
    // that keep half a step away from an end.
    void labelPositions_data() {
        // Expected labels are both ends, plus each multiple of the interval strictly between them
        // that lies at least half an interval from each end. From 9 to 31 by 5, 10 and 30 are one
        // hand from an end, under 2.5, so only 15, 20 and 25 join 9 and 31.
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QList<double>>("positions");

        QTest::newRow("36 hands, every 5") << 9.0 << 35.0 << 5 << QList<double>{9, 15, 20, 25, 30, 35};
        QTest::newRow("a step near the start is left out") << 9.0 << 31.0 << 5 << QList<double>{9, 15, 20, 25, 31};
        QTest::newRow("a step near the end is left out") << 11.0 << 36.0 << 5 << QList<double>{11, 15, 20, 25, 30, 36};
        // An end that falls on a step is listed once.
        QTest::newRow("ends on steps") << 10.0 << 20.0 << 5 << QList<double>{10, 15, 20};
        QTest::newRow("shorter than a step") << 9.0 << 11.0 << 5 << QList<double>{9, 11};
        // No multiple of 5 lies between 8 and 10, so only the ends are labelled.
        QTest::newRow("a lone point's two sides") << 8.0 << 10.0 << 5 << QList<double>{8, 10};
        // By 10 from 9 to 48: 10 is too close to 9, while 40 is 8 from 48, more than half of 10,
        // so it stays.
        QTest::newRow("every 10") << 9.0 << 48.0 << 10 << QList<double>{9, 20, 30, 40, 48};
    }

    void labelPositions() {
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(int, interval);
        QTEST(gameFlowLabelPositions(first, last, interval), "positions");
    }
};

QTEST_GUILESS_MAIN(TestChartData)
#include "test_chart_data.moc"
