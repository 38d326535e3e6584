// The prediction answer's conversion (all or nothing) and the per-strategy record store.
#include <QtTest>

#include "models/prediction_history_manager.h"
#include "providers/prediction_answer.h"

namespace {

// Fixed clock passed to every parse, so the timestamp stamped on each converted history record can
// be compared exactly, whenever the test runs.
const Timestamp kNow{std::chrono::microseconds(1'740'805'509'120'000)};

// Every case parses under the same session id and time; the conversion test expects both to be
// copied onto each history record rather than read from the element.
PredictionAnswer parse(const QByteArray& body) {
    return parsePredictionAnswer(body, QStringLiteral("shoe_1"), kNow);
}

// Wraps one history element in an answer whose single nextPredictions entry is valid, so a row
// passes or throws only because of that element. The prefix holds a complete nextPredictions array
// and opens the history array; the element and the closing brackets finish the JSON.
QByteArray withHistory(const QByteArray& element) {
    return R"({"nextPredictions":[{"strategy":"연승법","probabilities":{"Player":0.6,"Banker":0.4}}],"history":[)" +
           element + "]}";
}

// Only strategy, session and turn are set; the store tests look at no other field, so the rest
// keep their defaults.
PredictionHistory record(const QString& strategy, const QString& session, int turn) {
    PredictionHistory r;
    r.strategy = strategy;
    r.gameSessionId = session;
    r.turnNumber = turn;
    return r;
}

// Keeps the order the store returned, so the first and last entries show which end was trimmed.
QList<int> turnsOf(const QList<PredictionHistory>& records) {
    QList<int> turns;
    for (const auto& r : records) {
        turns.append(r.turnNumber);
    }
    return turns;
}

}  // namespace

class TestPredictionData : public QObject {
    Q_OBJECT

private slots:
    // Across these rows the predicted side is the larger probability, with Banker taken when both
    // are equal, and the expected probability is the Player entry's value in each row.
    void historyElementsAreConverted_data() {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<QString>("predicted");
        QTest::addColumn<double>("probability");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<bool>("correct");
        QTest::addColumn<int>("turn");

        QTest::newRow("equal sides pick Banker")
            << QByteArray(R"({"strategy":"s","probabilities":{"Player":0.5,"Banker":0.5},"actualOutcome":"Player","isCorrect":false,"turn":3})")
            << "Banker" << 0.5 << "Player" << false << 3;
        // JSON integers are accepted where doubles are read: Player at 1 against Banker at 0 gives
        // Player and 1.0.
        QTest::newRow("integers become doubles")
            << QByteArray(R"({"strategy":"s","probabilities":{"Player":1,"Banker":0},"actualOutcome":"Player","isCorrect":true,"turn":4})")
            << "Player" << 1.0 << "Player" << true << 4;
        // isCorrect is taken from the server as given: Banker was predicted, Player came, and the
        // record still says true.
        QTest::newRow("server's judgement is kept")
            << QByteArray(R"({"strategy":"s","probabilities":{"Player":0.2,"Banker":0.8},"actualOutcome":"Player","isCorrect":true,"turn":5})")
            << "Banker" << 0.2 << "Player" << true << 5;
        // The turn is cut toward zero, 7.9 becoming 7, not rounded to 8.
        QTest::newRow("fractional turn is cut")
            << QByteArray(R"({"strategy":"s","probabilities":{"Player":0.7,"Banker":0.3},"actualOutcome":"Banker","isCorrect":false,"turn":7.9})")
            << "Player" << 0.7 << "Banker" << false << 7;
        // A missing actualOutcome does not fail the answer; it is read as the text "null".
        QTest::newRow("missing actual outcome reads null")
            << QByteArray(R"({"strategy":"s","probabilities":{"Player":0.7,"Banker":0.3},"isCorrect":false,"turn":8})")
            << "Player" << 0.7 << "null" << false << 8;
    }

    void historyElementsAreConverted() {
        QFETCH(QByteArray, element);
        const PredictionAnswer answer = parse(withHistory(element));
        // Exactly one element in, exactly one record out.
        QCOMPARE(answer.history.size(), 1);
        const PredictionHistory& h = answer.history.first();
        QTEST(h.predictedOutcome, "predicted");
        QTEST(h.predictionProbability, "probability");
        QTEST(h.actualOutcome, "actual");
        QTEST(h.isCorrect, "correct");
        QTEST(h.turnNumber, "turn");
        // The session id and timestamp come from parse's arguments; allProbabilities keeps both
        // sides of the element.
        QCOMPARE(h.gameSessionId, QStringLiteral("shoe_1"));
        QCOMPARE(h.timestamp, kNow);
        QCOMPARE(h.allProbabilities.size(), 2);
    }

    void emptyListsAreAValidAnswer() {
        // Empty lists are a valid answer, and the unknown top-level key "extra" is ignored rather
        // than refused.
        const PredictionAnswer answer = parse(R"({"nextPredictions":[],"history":[],"extra":1})");
        QVERIFY(answer.nextPredictions.isEmpty());
        QVERIFY(answer.history.isEmpty());
    }

    void probabilityMapsKeepTheServersOrder() {
        // Three entries: the first has three outcomes in a known order, the second a number as
        // strategy and Banker listed before Player, the third no strategy and an empty probability
        // map.
        const PredictionAnswer answer = parse(
            R"({"nextPredictions":[{"strategy":"패턴법","probabilities":{"Player":0.6,"Banker":0.3,"Tie":0.1}},)"
            R"({"strategy":42,"probabilities":{"Banker":0.5,"Player":0.5}},{"probabilities":{}}],"history":[]})");
        QCOMPARE(answer.nextPredictions.size(), 3);
        const ProbabilityMap expected{{QStringLiteral("Player"), 0.6}, {QStringLiteral("Banker"), 0.3},
                                      {QStringLiteral("Tie"), 0.1}};
        // ProbabilityMap compares as an ordered list, so matching the expected value also proves
        // the server's key order was kept.
        QCOMPARE(answer.nextPredictions[0].probabilities, expected);
        // A non-string strategy becomes its JSON text, 42 giving "42", and a missing one becomes
        // "null", instead of failing.
        QCOMPARE(answer.nextPredictions[1].strategy, QStringLiteral("42"));
        QCOMPARE(answer.nextPredictions[1].probabilities.first().outcome, QStringLiteral("Banker"));
        QCOMPARE(answer.nextPredictions[2].strategy, QStringLiteral("null"));
    }

    void anyBrokenRuleFailsTheWholeAnswer_data() {
        QTest::addColumn<QByteArray>("body");
        // A valid nextPredictions fragment, reused by rows that break only the history part.
        const QByteArray next = R"("nextPredictions":[{"strategy":"a","probabilities":{"Player":0.6,"Banker":0.4}}])";
        QTest::newRow("not JSON") << QByteArray("nope");
        // The bad bytes sit in an unrelated value, yet the whole body is refused.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"nextPredictions\":[],\"history\":[],\"x\":\"\xc3\x28\"}");
        QTest::newRow("top level array") << QByteArray("[]");
        QTest::newRow("missing history") << "{" + next + "}";
        QTest::newRow("history not an array") << "{" + next + R"(,"history":{}})";
        QTest::newRow("element not an object") << QByteArray(R"({"nextPredictions":[1],"history":[]})");
        QTest::newRow("probabilities missing") << QByteArray(R"({"nextPredictions":[{"strategy":"a"}],"history":[]})");
        QTest::newRow("probability is a string")
            << QByteArray(R"({"nextPredictions":[{"strategy":"a","probabilities":{"Player":"0.6"}}],"history":[]})");
        // History elements need a Banker entry, while a nextPredictions entry may carry an empty
        // map, as probabilityMapsKeepTheServersOrder shows.
        QTest::newRow("history without Banker")
            << withHistory(R"({"strategy":"s","probabilities":{"Player":0.6},"actualOutcome":"Player","isCorrect":true,"turn":1})");
        // Types are not coerced: 1 is not a boolean and "1" is not a turn.
        QTest::newRow("isCorrect not a boolean")
            << withHistory(R"({"strategy":"s","probabilities":{"Player":0.6,"Banker":0.4},"actualOutcome":"Player","isCorrect":1,"turn":1})");
        QTest::newRow("turn not a number")
            << withHistory(R"({"strategy":"s","probabilities":{"Player":0.6,"Banker":0.4},"actualOutcome":"Player","isCorrect":true,"turn":"1"})");
        // A turn that cannot fit an int is refused rather than cut like 7.9.
        QTest::newRow("turn out of range")
            << withHistory(R"({"strategy":"s","probabilities":{"Player":0.6,"Banker":0.4},"actualOutcome":"Player","isCorrect":true,"turn":1e300})");
    }

    void anyBrokenRuleFailsTheWholeAnswer() {
        QFETCH(QByteArray, body);
        // Any std::exception satisfies the rows; none pins which type a failure throws, and no
        // partial answer is returned to inspect.
        QVERIFY_THROWS_EXCEPTION(std::exception, parse(body));
    }

    // ---- the record store (one per process: each case uses its own strategy names) ----

    void theStoreKeepsTheNewest100PerStrategy() {
        // 101 saves to one strategy go one past the limit of 100; 100 saves to the other reach it
        // exactly and must lose nothing, so the limit is counted per strategy.
        for (int turn = 1; turn <= 101; ++turn) {
            PredictionHistoryManager::saveHistory(record(QStringLiteral("배가법"), QStringLiteral("a"), turn));
        }
        for (int turn = 1; turn <= 100; ++turn) {
            PredictionHistoryManager::saveHistory(record(QStringLiteral("연승법"), QStringLiteral("a"), turn));
        }
        const QList<int> doubling = turnsOf(PredictionHistoryManager::getHistories(QStringLiteral("배가법")));
        QCOMPARE(doubling.size(), 100);
        // The oldest record, turn 1, is the one dropped, and records come back oldest first.
        QCOMPARE(doubling.first(), 2);
        QCOMPARE(doubling.last(), 101);
        QCOMPARE(PredictionHistoryManager::getHistories(QStringLiteral("연승법")).size(), 100);
    }

    void olderSessionsAreTheFirstToGo() {
        // 60 records of session old then 50 of new make 110, so 10 must go: old's turns 1 to 10,
        // leaving old's turn 11 first.
        for (int turn = 1; turn <= 60; ++turn) {
            PredictionHistoryManager::saveHistory(record(QStringLiteral("퐁당법"), QStringLiteral("old"), turn));
        }
        for (int turn = 1; turn <= 50; ++turn) {
            PredictionHistoryManager::saveHistory(record(QStringLiteral("퐁당법"), QStringLiteral("new"), turn));
        }
        const auto list = PredictionHistoryManager::getHistories(QStringLiteral("퐁당법"));
        QCOMPARE(list.size(), 100);
        QCOMPARE(list.first().gameSessionId, QStringLiteral("old"));
        QCOMPARE(list.first().turnNumber, 11);

        // Clearing a session that has no records changes nothing.
        PredictionHistoryManager::clearHistoriesBySession(QStringLiteral("nobody"));
        QCOMPARE(PredictionHistoryManager::getHistories(QStringLiteral("퐁당법")).size(), 100);
        // Clearing new removes its 50 and leaves old's 50 (turns 11 to 60); clearing old then
        // empties the strategy.
        PredictionHistoryManager::clearHistoriesBySession(QStringLiteral("new"));
        QCOMPARE(PredictionHistoryManager::getHistories(QStringLiteral("퐁당법")).size(), 50);
        PredictionHistoryManager::clearHistoriesBySession(QStringLiteral("old"));
        QVERIFY(PredictionHistoryManager::getHistories(QStringLiteral("퐁당법")).isEmpty());
    }

    void listsHandedOutAreNotTheStore() {
        // An unknown strategy gives an empty list, not an error.
        QList<PredictionHistory> unknown = PredictionHistoryManager::getHistories(QStringLiteral("마르코프법"));
        QVERIFY(unknown.isEmpty());
        PredictionHistoryManager::saveHistory(record(QStringLiteral("마르코프법"), QStringLiteral("a"), 1));
        // The list fetched before the save does not see it, so getHistories hands out a separate
        // list, not a view of the store.
        QVERIFY(unknown.isEmpty());

        QList<PredictionHistory> copy = PredictionHistoryManager::getHistories(QStringLiteral("마르코프법"));
        // Clearing the fetched copy leaves the stored record in place.
        copy.clear();
        QCOMPARE(PredictionHistoryManager::getHistories(QStringLiteral("마르코프법")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPredictionData)
#include "test_prediction_data.moc"
