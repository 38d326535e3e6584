// The consensus recommendation and the pick rule, from tables of prediction sets.
#include <QtTest>

#include "models/percent.h"
#include "screens/consensus.h"

namespace {

// Every prediction shares the strategy name "s"; only its probability map varies between rows.
Prediction prediction(std::initializer_list<ProbabilityEntry> entries) {
    return Prediction{QStringLiteral("s"), ProbabilityMap(entries)};
}

// Player is listed before Banker, and that order decides which side an even prediction picks.
Prediction sides(double player, double banker) {
    return prediction({{QStringLiteral("Player"), player}, {QStringLiteral("Banker"), banker}});
}

QList<Prediction> repeat(int times, const Prediction& p) {
    return QList<Prediction>(times, p);
}

}  // namespace

// Registers Recommendation::Side so it can be a column type in the data table.
Q_DECLARE_METATYPE(Recommendation::Side)

class TestConsensus : public QObject {
    Q_OBJECT

private slots:
    void recommendation_data() {
        QTest::addColumn<QList<Prediction>>("predictions");
        QTest::addColumn<Recommendation::Side>("side");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<int>("agreement");
        using Side = Recommendation::Side;

        // Each prediction votes for its pick. Player: 3 × 0.62 = 1.86. Banker: the even prediction
        // picks Banker, so 2 × 0.55 + 0.5 = 1.6. Divided by the six predictions, 0.31 beats about
        // 0.27, so Player wins with 31% and its 3 votes.
        QTest::newRow("worked example")
            << repeat(3, sides(0.62, 0.38)) + repeat(2, sides(0.45, 0.55)) + repeat(1, sides(0.5, 0.5))
            << Side::Player << "31%" << 3;
        QTest::newRow("one prediction") << repeat(1, sides(0.7, 0.3)) << Side::Player << "70%" << 1;
        QTest::newRow("all Banker") << repeat(6, sides(0.45, 0.55)) << Side::Banker << "55%" << 6;
        // 4 × 0.6 / 6 = 0.4: the share is taken over all six predictions, not just Player's four.
        QTest::newRow("average over all six")
            << repeat(4, sides(0.6, 0.4)) + repeat(2, sides(0.1, 0.9)) << Side::Player << "40%" << 4;
        // Player's 2 × 0.9 / 6 = 0.3 beats Banker's 4 × 0.4 / 6 ≈ 0.27 despite fewer votes.
        QTest::newRow("fewer votes can win")
            << repeat(2, sides(0.9, 0.1)) + repeat(4, sides(0.3, 0.4)) << Side::Player << "30%" << 2;
        // Both sides sum to 1.5 over five, so Banker's three votes against two decide, and the row
        // expects 50%.
        QTest::newRow("equal averages go to the votes")
            << repeat(2, sides(0.75, 0.25)) + repeat(3, sides(0.5, 0.5)) << Side::Banker << "50%" << 3;
        QTest::newRow("undecided")
            << QList<Prediction>{sides(0.6, 0.4), sides(0.4, 0.6)} << Side::Undecided << "50%" << 1;
        // A prediction with no Player or Banker entry has no pick and drops out of the count, so
        // 0.7 is divided by one.
        QTest::newRow("Tie-only prediction is skipped")
            << QList<Prediction>{sides(0.7, 0.3), prediction({{QStringLiteral("Tie"), 0.9}})}
            << Side::Player << "70%" << 1;
        QTest::newRow("only Tie-only predictions")
            << QList<Prediction>{prediction({{QStringLiteral("Tie"), 0.9}})} << Side::Undecided << "50%" << 0;
    }

    void recommendation() {
        QFETCH(QList<Prediction>, predictions);
        const Recommendation result = recommend(predictions);
        QTEST(result.side, "side");
        QTEST(percentText(result.percentage), "percent");
        QTEST(result.agreement, "agreement");
    }

    void pickRule_data() {
        QTest::addColumn<Prediction>("input");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<double>("probability");

        QTest::newRow("greater side") << sides(0.55, 0.45) << "Player" << 0.55;
        // With equal values the entry listed later wins: Banker here, and Player in the next row.
        QTest::newRow("equal values: the later entry")
            << sides(0.5, 0.5) << "Banker" << 0.5;
        QTest::newRow("Banker listed first, equal values")
            << prediction({{QStringLiteral("Banker"), 0.5}, {QStringLiteral("Player"), 0.5}}) << "Player" << 0.5;
        QTest::newRow("a large Tie is ignored")
            << prediction({{QStringLiteral("Player"), 0.3}, {QStringLiteral("Banker"), 0.2}, {QStringLiteral("Tie"), 0.5}})
            << "Player" << 0.3;
    }

    void pickRule() {
        QFETCH(Prediction, input);
        const auto pick = pickOf(input);
        QVERIFY(pick.has_value());
        QTEST(pick->outcome, "outcome");
        QTEST(pick->probability, "probability");
    }

    // pickOf returns no value when the map has neither side, including when the map is empty.
    void noPickWithoutASide() {
        QVERIFY(!pickOf(prediction({{QStringLiteral("Tie"), 1.0}})).has_value());
        QVERIFY(!pickOf(prediction({})).has_value());
    }
};

QTEST_GUILESS_MAIN(TestConsensus)
#include "test_consensus.moc"
