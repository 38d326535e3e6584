// What a screen reader reads for the boards, the charts and the prediction section: the pure
// functions that turn the painted data into Korean sentences, from tables of small shoes.
#include <QtTest>

#include "roads/scoreboard.h"
#include "screens/spoken_texts.h"
#include "shoes.h"
#include "widgets/text_alternatives.h"

using chart_data::ChartDataCategory;
using chart_data::ChartDataNumeric;
using chart_data::SeriesMap;

namespace {

// Builds one record for strategy 연승법 that always predicts Banker; the actual outcome is Banker
// when correct and Player otherwise, so the closing turn clause of the strip differs between a hit
// and a miss only in its result field.
PredictionHistory record(int turn, bool correct) {
    PredictionHistory history;
    history.strategy = QStringLiteral("연승법");
    history.turnNumber = turn;
    history.isCorrect = correct;
    history.predictedOutcome = QStringLiteral("Banker");
    history.actualOutcome = correct ? QStringLiteral("Banker") : QStringLiteral("Player");
    return history;
}

}  // namespace

// Each slot pair follows QtTest's data-driven pattern: the _data slot adds named rows, and the
// slot of the same name fetches one row at a time, builds its input (mostly through shoe from a
// string of P, B and T marks) and requires the sentence to match exactly.
class TestTextAlternatives : public QObject {
    Q_OBJECT

private slots:
    void bigRoad_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "결과 데이터가 없습니다.";
        QTest::newRow("one hand") << "P"
                                  << "1게임, 플레이어 1연속, 최근 결과(최신순): 플레이어";
        // A tie inside a run neither breaks nor lengthens it, as on the board.
        QTest::newRow("tie inside a run")
            << "PBTBB"
            << "5게임, 뱅커 3연속, 최근 결과(최신순): 뱅커, 뱅커, 타이, 뱅커, 플레이어";
        // The newest hand is a tie, so it leads the recent list, yet the run still reports the
        // banker run of 2 that came before it.
        QTest::newRow("tie last")
            << "PBBT"
            << "4게임, 뱅커 2연속, 최근 결과(최신순): 타이, 뱅커, 뱅커, 플레이어";
        // Longer than a column: the run is one, however the board bends it.
        QTest::newRow("long run")
            << "PPBBBBBBBBB"
            << "11게임, 뱅커 9연속, 최근 결과(최신순): 뱅커, 뱅커, 뱅커, 뱅커, 뱅커";
        // With no side result there is no run at all, so the run clause is dropped rather than
        // read as a zero-length run.
        QTest::newRow("ties only") << "TTT"
                                   << "3게임, 최근 결과(최신순): 타이, 타이, 타이";
        // X is not a known mark, yet the two X hands still form a run of 2 under the unknown
        // label, counted like a side.
        QTest::newRow("unreadable marks are their own winner")
            << "PXX"
            << "3게임, 알 수 없음 2연속, 최근 결과(최신순): 알 수 없음, 알 수 없음, 플레이어";
    }
    // The recent list holds at most five marks, newest first: the 11-hand row lists only five
    // banker marks, while the 5-hand row lists all five.
    void bigRoad() {
        QFETCH(QString, hands);
        QFETCH(QString, expected);
        QCOMPARE(text_alternative::bigRoad(shoe(hands)), expected);
    }

    // Each sentence gives what the three derived roads would gain if Banker or Player came next,
    // then the last entry and run of each derived road, then the bead-plate hand count.
    void roads_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "결과 데이터가 없습니다.";
        // Only 1군 has anything to gain yet.
        QTest::newRow("two runs") << "BP"
                                  << "뱅커 나오면: 1군 빨강, 2군 없음, 3군 없음. "
                                     "플레이어 나오면: 1군 파랑, 2군 없음, 3군 없음. "
                                     "중국점 1군 없음, 2군 없음, 3군 없음. 육매 2게임.";
        // The worked example: roads RRBBBRBBBR, BRRBRBBB, RRRBBRB; ask B R R B, ask P B B R.
        QTest::newRow("worked example")
            << "BBPPBPPBBBPBP"
            << "뱅커 나오면: 1군 빨강, 2군 빨강, 3군 파랑. 플레이어 나오면: 1군 파랑, 2군 파랑, "
               "3군 빨강. 중국점 1군 빨강 1연속, 2군 파랑 3연속, 3군 파랑 1연속. 육매 13게임.";
        // Ties count on the bead plate only.
        QTest::newRow("ties on the bead plate")
            << "BTPT"
            << "뱅커 나오면: 1군 빨강, 2군 없음, 3군 없음. 플레이어 나오면: 1군 파랑, 2군 없음, "
               "3군 없음. 중국점 1군 없음, 2군 없음, 3군 없음. 육매 4게임.";
    }
    void roads() {
        QFETCH(QString, hands);
        QFETCH(QString, expected);
        // The same list feeds both the scoreboard and the hand count, and the count is
        // results.size(), which includes ties: BTPT reads 4 games while 1군 has only one run to
        // compare.
        const QList<BaccaratResult> results = shoe(hands);
        QCOMPARE(text_alternative::roads(roads::buildScoreboard(results), results.size()),
                 expected);
    }

    // A map with no series and a map whose lines hold no points give the same no-data sentence, so
    // the function looks for points rather than series.
    void gameFlow_data() {
        QTest::addColumn<SeriesMap<ChartDataNumeric>>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no series") << SeriesMap<ChartDataNumeric>{} << "데이터 없음";
        QTest::newRow("ties only: empty lines")
            << SeriesMap<ChartDataNumeric>{{"Player", {}}, {"Banker", {}}} << "데이터 없음";
        // The newest point of each line, rounded as every percentage on screen: halves up.
        QTest::newRow("the newest points")
            << SeriesMap<ChartDataNumeric>{{"Player", {{9, 40}, {10, 37.5}}},
                                           {"Banker", {{9, 60}, {10, 62.5}}}}
            << "최근 10게임 승률(10턴): 플레이어 38%, 뱅커 63%";
    }
    // The turn in parentheses is the x of the newest point, 10 in the last row, and its y values
    // 37.5 and 62.5 read as 38% and 63%.
    void gameFlow() {
        QFETCH(SeriesMap<ChartDataNumeric>, data);
        QFETCH(QString, expected);
        QCOMPARE(text_alternative::gameFlow(data), expected);
    }

    // The prepared data puts the point at a zero-based x, so the sentence reads turn 9 for the
    // tenth hand, and 4 Player hands out of 10 give 40% against 60%.
    void gameFlowFromAShoe() {
        // Ten hands, four of them Player: one point per line, at the tenth hand (index 9).
        const QList<BaccaratResult> results = shoe(QStringLiteral("PPPPBBBBBB"));
        QCOMPARE(text_alternative::gameFlow(chart_data::_prepareGameFlowData(results)),
                 QStringLiteral("최근 10게임 승률(9턴): 플레이어 40%, 뱅커 60%"));
    }

    // In PBBBPPTBP the Player runs are 1, 2 (the tie does not split PP from the next hand) and 1,
    // giving 1연승 twice and 2연승 once; Banker runs are 3 and 1.
    void streaks_data() {
        QTest::addColumn<QString>("hands");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "데이터 없음";
        QTest::newRow("ties only") << "TTTT"
                                   << "플레이어: 없음. 뱅커: 없음";
        // Lengths without a streak of a side are left out of that side.
        QTest::newRow("runs of both")
            << "PBBBPPTBP"
            << "플레이어: 1연승 2회, 2연승 1회. 뱅커: 1연승 1회, 3연승 1회";
    }
    void streaks() {
        QFETCH(QString, hands);
        QFETCH(QString, expected);
        QCOMPARE(text_alternative::streaks(chart_data::_prepareStreakComparisonData(shoe(hands))),
                 expected);
    }

    // An empty side is left out with its comma rather than read as a blank field, so the row
    // becomes name and percentage only.
    void strategyRow_data() {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with a pick") << "Banker"
                                     << "연승법, Banker, 43%";
        QTest::newRow("without a pick") << ""
                                        << "연승법, 43%";
    }
    void strategyRow() {
        QFETCH(QString, side);
        QFETCH(QString, expected);
        QCOMPARE(
            text_alternative::strategyRow(QStringLiteral("연승법"), side, QStringLiteral("43%")),
            expected);
    }

    void recordStrip_data() {
        QTest::addColumn<QList<PredictionHistory>>("records");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QList<PredictionHistory>{}
                              << "이 전략에 대한 예측 이력이 아직 없습니다.";
        // Two hits and one miss; the words run newest first (turn 12, 11, 10), and the closing
        // clause is taken from the last record in the list, turn 12.
        QTest::newRow("three")
            << QList<PredictionHistory>{record(10, false), record(11, true), record(12, true)}
            << "적중 2, 실패 1. 최근(최신순): 적중, 적중, 실패. 턴 12: 예측 Banker, 결과 Banker";
        // Counts cover the whole record, the words only the newest five.
        QTest::newRow("seven") << QList<PredictionHistory>{record(1, true),  record(2, true),
                                                           record(3, false), record(4, true),
                                                           record(5, false), record(6, false),
                                                           record(7, false)}
                               << "적중 3, 실패 4. 최근(최신순): 실패, 실패, 실패, 적중, 실패. "
                                  "턴 7: 예측 Banker, 결과 Player";
    }
    // The list order is the record order: the last element is the newest, as both rows show.
    void recordStrip() {
        QFETCH(QList<PredictionHistory>, records);
        QFETCH(QString, expected);
        QCOMPARE(text_alternative::recordStrip(records), expected);
    }

    // The percentage is a fraction rendered as a whole percent with halves rounded up (0.625
    // becomes 63%), agreement is read out of 6 in every row, and Undecided reads as 미정.
    void recommendation_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<int>("agreement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("banker") << int(Recommendation::Side::Banker) << 0.25 << 3
                                << "최종 추천 Banker 25%, 3/6 전략 일치";
        QTest::newRow("player, half up") << int(Recommendation::Side::Player) << 0.625 << 4
                                         << "최종 추천 Player 63%, 4/6 전략 일치";
        QTest::newRow("undecided") << int(Recommendation::Side::Undecided) << 0.5 << 1
                                   << "최종 추천 미정 50%, 1/6 전략 일치";
    }
    // The side travels through the table as a plain int column and is cast back to the enum here
    // before the struct is built.
    void recommendation() {
        QFETCH(int, side);
        QFETCH(double, percentage);
        QFETCH(int, agreement);
        QFETCH(QString, expected);
        const Recommendation recommendation{static_cast<Recommendation::Side>(side), percentage,
                                            agreement};
        QCOMPARE(text_alternative::recommendation(recommendation), expected);
    }
};

// The tests run under a QCoreApplication with no GUI; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestTextAlternatives)
#include "test_text_alternatives.moc"
