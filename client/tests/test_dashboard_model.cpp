// What the dashboard computes for display: counts with half-up percentages, the short session
// id, the predicted side of a strategy row, hit rates and the record in turn order.
#include <QtTest>

#include "models/prediction_history.h"
#include "screens/dashboard_model.h"
#include "screens/strategy_panel.h"

namespace {

// Wraps each outcome in a result whose other two initialisers are the fixed text x and the entry's
// 1-based position as text; list.size() + 1 is read before the append, so the first entry gets
// "1", the second "2".
QList<BaccaratResult> results(const QStringList& outcomes) {
    QList<BaccaratResult> list;
    for (const QString& outcome : outcomes) {
        list.append({outcome, QStringLiteral("x"), QString::number(list.size() + 1)});
    }
    return list;
}

// Always predicts Banker; the actual outcome is Banker when correct and Player otherwise, so a
// wrong record's tooltip reads "예측 Banker, 결과 Player".
PredictionHistory record(int turn, bool correct) {
    PredictionHistory r;
    r.turnNumber = turn;
    r.isCorrect = correct;
    r.predictedOutcome = QStringLiteral("Banker");
    r.actualOutcome = correct ? QStringLiteral("Banker") : QStringLiteral("Player");
    return r;
}

}  // namespace

class TestDashboardModel : public QObject {
    Q_OBJECT

private slots:
    // Percentages round half up. In "P P B", 2/3 is 66.7 and gives 67 while 1/3 gives 33. In the
    // eight-hand row, Player's 3/8 is 37.5 and gives 38, and Tie's 1/8 is 12.5 and gives 13.
    void statistics_data() {
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<QStringList>("rows");  // total, player, banker, tie

        QTest::newRow("P P B") << QStringList{"Player", "Player", "Banker"}
                               << QStringList{"3", "2 (67%)", "1 (33%)", "0 (0%)"};
        QTest::newRow("one tie in eight")
            << QStringList{"Player", "Banker", "Player", "Banker", "Tie", "Banker", "Banker", "Player"}
            << QStringList{"8", "3 (38%)", "4 (50%)", "1 (13%)"};
        // Unknown raises the total to 4 but none of the three counts, so each side's single hit is
        // 1/4, which is 25%.
        QTest::newRow("Unknown counts in the total only")
            << QStringList{"Player", "Banker", "Tie", "Unknown"}
            << QStringList{"4", "1 (25%)", "1 (25%)", "1 (25%)"};
    }

    // Each side's percentage is taken over the whole total, Unknown included, not over the sum of
    // the three sides.
    void statistics() {
        QFETCH(QStringList, outcomes);
        QFETCH(QStringList, rows);
        const ShoeStatistics counts = countOutcomes(results(outcomes));
        QCOMPARE(QString::number(counts.total), rows[0]);
        QCOMPARE(countWithPercent(counts.player, counts.total), rows[1]);
        QCOMPARE(countWithPercent(counts.banker, counts.total), rows[2]);
        QCOMPARE(countWithPercent(counts.tie, counts.total), rows[3]);
    }

    // Only the part before the underscore is shown, cut to ten characters with "..." added when
    // longer. An empty id gives N/A, but an id whose first part is empty gives an empty text.
    void shortSessionId_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "" << "N/A";
        QTest::newRow("ten characters") << "abcdefghij_1740805509120" << "abcdefghij";
        QTest::newRow("eleven characters") << "abcdefghijk_1740805509120" << "abcdefghij...";
        QTest::newRow("no underscore") << "shoe7" << "shoe7";
        QTest::newRow("empty first part") << "_17" << "";
    }

    void shortSessionId() {
        QFETCH(QString, id);
        QTEST(::shortSessionId(id), "shown");
    }

    // Only Player and Banker compete, with Player shown blue and Banker red. On a tie the later
    // entry wins, so equal 0.5s give Banker, and a Tie of 0.5 still loses to Player's 0.3.
    void predictedSide_data() {
        QTest::addColumn<Prediction>("prediction");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QColor>("color");
        const QColor blue(0xFF64B5F6);
        const QColor red(0xFFE57373);
        const auto map = [](std::initializer_list<ProbabilityEntry> entries) {
            return Prediction{QStringLiteral("s"), ProbabilityMap(entries)};
        };
        QTest::newRow("Player ahead, Tie present")
            << map({{"Player", 0.55}, {"Banker", 0.45}, {"Tie", 0.1}}) << "Player" << blue;
        QTest::newRow("equal: the later entry")
            << map({{"Player", 0.5}, {"Banker", 0.5}}) << "Banker" << red;
        QTest::newRow("a large Tie is ignored")
            << map({{"Player", 0.3}, {"Banker", 0.2}, {"Tie", 0.5}}) << "Player" << blue;
    }

    void predictedSide() {
        QFETCH(Prediction, prediction);
        const PredictedSide side = predictedSideOf(prediction);
        QTEST(side.outcome, "outcome");
        QTEST(side.color, "color");
    }

    // The rate is correct records over all records, so two of three is 2/3. An empty list gives
    // 0.0 rather than a division by zero.
    void hitRates_data() {
        QTest::addColumn<QList<PredictionHistory>>("records");
        QTest::addColumn<double>("rate");
        QTest::newRow("two of three") << QList<PredictionHistory>{record(1, true), record(2, false), record(3, true)}
                                      << 2.0 / 3;
        QTest::newRow("none") << QList<PredictionHistory>{} << 0.0;
        QTest::newRow("all wrong") << QList<PredictionHistory>{record(1, false)} << 0.0;
    }

    void hitRates() {
        QFETCH(QList<PredictionHistory>, records);
        QTEST(hitRate(records), "rate");
    }

    // Input turns 12, 10, 11 come out as 10, 11, 12. Turn 10 is the wrong record, so its tooltip
    // names Player as the result.
    void recordsInTurnOrder() {
        const auto sorted = sortedByTurn({record(12, true), record(10, false), record(11, true)});
        QCOMPARE(sorted[0].turnNumber, 10);
        QCOMPARE(sorted[1].turnNumber, 11);
        QCOMPARE(sorted[2].turnNumber, 12);
        QCOMPARE(markerTooltip(sorted[0]), QStringLiteral("턴 10: 예측 Banker, 결과 Player"));
    }
};

QTEST_GUILESS_MAIN(TestDashboardModel)
#include "test_dashboard_model.moc"
