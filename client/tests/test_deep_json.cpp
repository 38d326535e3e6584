// Answers nested far beyond any real one: every reader of outside JSON refuses them with an
// exception. Before the nesting bound, 100000 levels beside a sibling member overflowed the stack.
#include <QtTest>
#include <chrono>
#include <functional>

#include "models/bounded_json.h"
#include "models/svg_data.h"
#include "providers/prediction_answer.h"
#include "services/answers.h"

namespace {

using Reader = std::function<void(const QByteArray&)>;

// Depth opening brackets then as many closing ones, e.g. depth 3 gives [[[]]], 2 × depth bytes in
// all.
QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Depth copies of {"a": around a final 1, e.g. depth 2 gives {"a":{"a":1}}.
QByteArray nestedObjects(int depth) {
    return QByteArray(R"({"a":)").repeated(depth) + "1" + QByteArray(depth, '}');
}

// A fixed timestamp handed to parsePredictionAnswer as its third argument.
const Timestamp kNow{std::chrono::microseconds(1'740'805'509'120'000)};

}  // namespace

// Needed so that QTest::addColumn<Reader> and QFETCH can hold a std::function in a data row.
Q_DECLARE_METATYPE(Reader)

class TestDeepJson : public QObject {
    Q_OBJECT

private slots:
    // Each answer holds the deep value next to another member, the shape that crashed.
    void everyReaderRefusesADeepAnswer_data() {
        QTest::addColumn<Reader>("read");
        QTest::addColumn<QByteArray>("answer");

        // Each reader drops its result, because the rows only check whether it throws.
        const Reader marks = [](const QByteArray& body) { parseMarks(QString::fromUtf8(body)); };
        const Reader predictions = [](const QByteArray& body) {
            parsePredictionAnswer(body, QStringLiteral("s_1"), kNow);
        };
        const Reader token = [](const QByteArray& body) {
            tokenFromLoginAnswer(QString::fromUtf8(body));
        };
        const Reader telegramId = [](const QByteArray& body) {
            telegramIdFromAnswer(QString::fromUtf8(body));
        };
        // Built once and shared by the rows; each is 200000 bytes long.
        const QByteArray deepArrays = nestedArrays(100'000);
        const QByteArray deepObjects = nestedObjects(100'000);

        // The deep value sits in the first member of a mark, with three sibling members after it.
        QTest::newRow("marks: a mark member")
            << marks
            << R"([{"DataX":)" + deepArrays + R"(,"DataY":"1","Type":"Player","Text":"P"}])";
        QTest::newRow("marks: the top level") << marks << deepArrays;
        // Here the deep array takes the place of the strategy name, followed by a probabilities
        // sibling.
        QTest::newRow("predictions: a strategy name")
            << predictions
            << R"({"nextPredictions":[{"strategy":)" + deepArrays +
                   R"(,"probabilities":{"Player":0.5,"Banker":0.5}}],"history":[]})";
        // Here the deep value is an object chain, standing where a history record's outcome string
        // goes.
        QTest::newRow("predictions: an actual outcome")
            << predictions
            << R"({"nextPredictions":[],"history":[{"strategy":"a","probabilities":{"Player":0.5,"Banker":0.5},"actualOutcome":)" +
                   deepObjects + R"(,"isCorrect":true,"turn":1}]})";
        QTest::newRow("login: beside the token")
            << token << R"({"token":"t","extra":)" + deepArrays + R"(,"x":1})";
        QTest::newRow("telegram id: beside the id")
            << telegramId << R"({"meta":)" + deepObjects + R"(,"telegram_id":"obrix_support"})";
    }

    void everyReaderRefusesADeepAnswer() {
        QFETCH(Reader, read);
        QFETCH(QByteArray, answer);
        // A row passes only if read throws JsonTooDeepError. No exception, or an exception of
        // another type, fails it.
        QVERIFY_THROWS_EXCEPTION(JsonTooDeepError, read(answer));
    }

    // Exactly kMaxJsonDepth levels still parse into a one-element array or a one-member object,
    // hence size 1; one level more throws.
    void nestingUpToTheBoundIsRead() {
        QCOMPARE(parseBoundedJson(nestedArrays(kMaxJsonDepth).toStdString()).size(), 1u);
        QCOMPARE(parseBoundedJson(nestedObjects(kMaxJsonDepth).toStdString()).size(), 1u);
        QVERIFY_THROWS_EXCEPTION(JsonTooDeepError,
                                 parseBoundedJson(nestedArrays(kMaxJsonDepth + 1).toStdString()));
        QVERIFY_THROWS_EXCEPTION(JsonTooDeepError,
                                 parseBoundedJson(nestedObjects(kMaxJsonDepth + 1).toStdString()));
        // Brackets inside strings are text, not nesting.
        const std::string text = "[\"" + std::string(500, '[') + "\"]";
        // The 500 brackets are inside a string, so they add no depth and come back as a
        // 500-character text.
        QCOMPARE(parseBoundedJson(text).at(0).get<std::string>().size(), 500u);
    }
};

QTEST_GUILESS_MAIN(TestDeepJson)
#include "test_deep_json.moc"
