// The records and the outcome vocabulary: marks from JSON, the outcome mapping, prediction
// equality and hashing, the external form of a logged prediction, displayed percentages.
#include <QtTest>
#include <ctime>
#include <nlohmann/json.hpp>

#include "models/baccarat_result.h"
#include "models/percent.h"
#include "models/prediction.h"
#include "models/prediction_history.h"
#include "models/svg_data.h"

using json = nlohmann::ordered_json;

class TestRecords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The timestamp form is local time; pin the zone so the expected text is fixed.
        qputenv("TZ", "Asia/Seoul");
        // tzset has the C library read the TZ value just set, so the local-time conversions in
        // toJson use it.
        tzset();
    }

    void markFromJson_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("dataX");
        QTest::addColumn<QString>("dataY");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("outcome");

        // Missing keys and JSON nulls give the same defaults: empty DataX, DataY and Text, and
        // "Unknown" for Type.
        QTest::newRow("no keys") << R"({})" << "" << "" << "Unknown" << "" << "Unknown";
        QTest::newRow("nulls take defaults")
            << R"({"DataX":null,"DataY":null,"Type":null,"Text":null})" << "" << ""
            << "Unknown" << "" << "Unknown";
        QTest::newRow("full mark") << R"({"DataX":"a1","DataY":"3","Type":"Banker","Text":"B"})"
                                   << "a1" << "3" << "Banker" << "B" << "Banker";
        // Text is read first: a known letter decides the outcome even when Type names the other
        // side.
        QTest::newRow("letter wins over word")
            << R"({"Type":"Player","Text":"B"})" << "" << "" << "Player" << "B" << "Banker";
        // Only upper-case letters count, and an empty Type stays empty rather than becoming
        // "Unknown", so this mark has no readable outcome.
        QTest::newRow("lower-case letter is unreadable")
            << R"({"Type":"","Text":"p"})" << "" << "" << "" << "p" << "Unknown";
        QTest::newRow("tie letter") << R"({"Text":"T"})" << "" << "" << "Unknown" << "T" << "Tie";
        // With no letter in Text the outcome falls back to Type, matched exactly, so "player" in
        // lower case stays Unknown.
        QTest::newRow("word when no letter")
            << R"({"Type":"Tie","Text":""})" << "" << "" << "Tie" << "" << "Tie";
        QTest::newRow("word is case-sensitive")
            << R"({"Type":"player"})" << "" << "" << "player" << "" << "Unknown";
        // Non-ASCII text survives the trip from QString through std::string and JSON and back.
        QTest::newRow("Hangul survives") << R"({"DataX":"슈1","Text":"P"})" << "슈1" << ""
                                         << "Unknown" << "P" << "Player";
    }

    void markFromJson() {
        QFETCH(QString, body);
        // toStdString gives UTF-8 bytes, which nlohmann parses as the JSON text.
        const SVGData mark = SVGData::fromJson(json::parse(body.toStdString()));
        QTEST(mark.dataX, "dataX");
        QTEST(mark.dataY, "dataY");
        QTEST(mark.type, "type");
        QTEST(mark.text, "text");
        const BaccaratResult result = BaccaratResult::fromMark(mark);
        QTEST(result.outcome, "outcome");
        // fromMark copies the position fields unchanged; only the outcome is derived.
        QCOMPARE(result.dataX, mark.dataX);
        QCOMPARE(result.dataY, mark.dataY);
    }

    void markWithWrongTypesFails_data() {
        QTest::addColumn<QString>("body");
        // A present key of the wrong JSON type throws MarkTypeError, unlike null, which takes the
        // default; an element that is not an object throws the same type.
        QTest::newRow("DataX number") << R"({"DataX":1,"Text":"P"})";
        QTest::newRow("Text bool") << R"({"Text":true})";
        QTest::newRow("Type object") << R"({"Type":{}})";
        QTest::newRow("element is an array") << R"([])";
        QTest::newRow("element is a string") << R"("P")";
    }

    void markWithWrongTypesFails() {
        QFETCH(QString, body);
        QVERIFY_THROWS_EXCEPTION(MarkTypeError, SVGData::fromJson(json::parse(body.toStdString())));
    }

    void predictionEquality_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("equal");

        // The values differ by 0.00005, inside the tolerance.
        QTest::newRow("within tolerance") << R"({"Player":0.5,"Banker":0.5})"
                                          << R"({"Player":0.50005,"Banker":0.49995})" << true;
        // A gap of 0.0001 is expected to count as unequal.
        QTest::newRow("exactly 0.0001 apart") << R"({"Player":0.0002})" << R"({"Player":0.0001})"
                                              << false;
        // Together with the next row this shows equality is one-sided: extra keys on the right are
        // ignored, extra keys on the left make the pair unequal, so a == b does not imply b == a.
        QTest::newRow("fewer keys on this side")
            << R"({"Player":0.6})" << R"({"Player":0.6,"Banker":0.4})" << true;
        QTest::newRow("more keys on this side")
            << R"({"Player":0.6,"Banker":0.4})" << R"({"Player":0.6})" << false;
        QTest::newRow("both empty") << R"({})" << R"({})" << true;
        QTest::newRow("order does not matter")
            << R"({"Banker":0.4,"Player":0.6})" << R"({"Player":0.6,"Banker":0.4})" << true;
    }

    void predictionEquality() {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, equal);
        const Prediction a{QStringLiteral("연승법"), mapOf(left)};
        const Prediction b{QStringLiteral("연승법"), mapOf(right)};
        QCOMPARE(a == b, equal);
        // Hashes are compared only for equal pairs; since the rows include maps 0.00005 apart and
        // maps with an extra key, neither hash may depend on those differences.
        if (equal) {
            QCOMPARE(qHash(a), qHash(b));
            QCOMPARE(std::hash<Prediction>{}(a), std::hash<Prediction>{}(b));
        }
    }

    void predictionsOfOtherStrategiesDiffer() {
        const Prediction a{QStringLiteral("연승법"), mapOf(R"({"Player":0.5})")};
        const Prediction b{QStringLiteral("퐁당법"), mapOf(R"({"Player":0.5})")};
        // The same probabilities under different strategy names compare unequal.
        QVERIFY(!(a == b));
    }

    void historyJsonKeepsKeyOrderAndTimestampForm_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("timestamp");
        // 2025-03-01 05:05:09 UTC is 14:05:09 in Seoul.
        const qint64 base = 1740805509LL * 1'000'000;
        // A fraction of whole milliseconds prints three digits, anything finer prints six, and a
        // zero fraction still prints ".000".
        QTest::newRow("whole milliseconds") << base + 120'000 << "2025-03-01T14:05:09.120";
        QTest::newRow("microseconds") << base + 120'123 << "2025-03-01T14:05:09.120123";
        QTest::newRow("zero fraction") << base << "2025-03-01T14:05:09.000";
    }

    void historyJsonKeepsKeyOrderAndTimestampForm() {
        QFETCH(qint64, micros);
        QFETCH(QString, timestamp);
        // Designated initializers must name the fields in PredictionHistory's declaration order,
        // or the code does not compile.
        const PredictionHistory record{
            .strategy = QStringLiteral("배가법"),
            .predictedOutcome = QStringLiteral("Banker"),
            .actualOutcome = QStringLiteral("Player"),
            .timestamp = Timestamp(std::chrono::microseconds(micros)),
            .predictionProbability = 0.1,
            .isCorrect = false,
            .turnNumber = 12,
            .gameSessionId = QStringLiteral("a1b2c3_1740805509120"),
            .allProbabilities = mapOf(R"({"Player":0.1,"Banker":0.9})"),
        };
        // The expected text fixes both the key order and the compact form with no spaces; any
        // change to the order of toJson's keys fails this comparison.
        const QString expected =
            QStringLiteral(R"({"strategy":"배가법","predictedOutcome":"Banker",)"
                           R"("actualOutcome":"Player","timestamp":"%1",)"
                           R"("predictionProbability":0.1,"isCorrect":false,"turnNumber":12,)"
                           R"("gameSessionId":"a1b2c3_1740805509120",)"
                           R"("allProbabilities":{"Player":0.1,"Banker":0.9}})")
                .arg(timestamp);
        QCOMPARE(QString::fromStdString(record.toJson().dump()), expected);
    }

    void percentRoundsHalfUp_data() {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("text");
        // 0.625 is exact in binary and must round up to 63, not to the even 62; one of eight,
        // 0.125, likewise gives 13.
        QTest::newRow("0.625") << 0.625 << "63%";
        QTest::newRow("one of eight") << 1.0 / 8 << "13%";
        // Two of three and one of three check ordinary rounding in each direction: 66.67 up to 67,
        // 33.33 down to 33.
        QTest::newRow("two of three") << 2.0 / 3 << "67%";
        QTest::newRow("one of three") << 1.0 / 3 << "33%";
        QTest::newRow("zero") << 0.0 << "0%";
        QTest::newRow("whole") << 1.0 << "100%";
    }

    void percentRoundsHalfUp() {
        QFETCH(double, ratio);
        QTEST(percentText(ratio), "text");
    }

private:
    // ordered_json keeps keys in the order written, so entries are appended in text order and the
    // order-insensitivity row really hands over differently ordered maps. get<double> throws if a
    // value is not a number.
    static ProbabilityMap mapOf(const QString& body) {
        ProbabilityMap map;
        const json object = json::parse(body.toStdString());
        for (const auto& [key, value] : object.items()) {
            map.append({QString::fromStdString(key), value.get<double>()});
        }
        return map;
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "test_records.moc"
