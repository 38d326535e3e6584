// The game-data holder against a misbehaving world: slow, cut, huge, malformed and deeply nested
// answers, a prediction server that is down, hangs or breaks off, and a settings folder that
// cannot be written. Each case: no crash, the console lines, the state, recovery afterwards.
#include <QtTest>
#include <nlohmann/json.hpp>

#include "await_task.h"
#include "console_capture.h"
#include "provider_fixture.h"
#include "providers/result_cache.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(ScriptedResponse)

namespace {

using Fault = ScriptedResponse::Fault;

const QString kPollFailed = QStringLiteral("fetchSvgData 예외 발생: ");
const QString kPredictionFailed = QStringLiteral("Error fetching Go predictions: ");
const QString kStrategy = QStringLiteral("연승법");

ScriptedResponse withFault(ScriptedResponse response, Fault fault) {
    response.fault = fault;
    return response;
}

// How the client reports an answer of which the scripted faults send only half.
QString brokeOff(const ScriptedResponse& whole) {
    return QStringLiteral("the answer broke off after %1 of %2 bytes")
        .arg(whole.body.size() / 2)
        .arg(whole.body.size());
}

QByteArray nested(int depth, const QByteArray& open, const QByteArray& inner,
                  const QByteArray& close) {
    return open.repeated(depth) + inner + close.repeated(depth);
}

// A prediction answer for kStrategy with one record of `turn`.
QByteArray predictionWithRecord(int turn) {
    return QStringLiteral(
               R"({"nextPredictions":[{"strategy":"%1","probabilities":{"Player":0.55,"Banker":0.45}}],)"
               R"("history":[{"strategy":"%1","probabilities":{"Player":0.4,"Banker":0.6},)"
               R"("actualOutcome":"Banker","isCorrect":true,"turn":%2}]})")
        .arg(kStrategy)
        .arg(turn)
        .toUtf8();
}

// 700 marks whose ignored extra member pads the answer past 2 MB.
QByteArray paddedMarks(int count, int padding) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    const std::string pad(static_cast<std::size_t>(padding), 'x');
    for (int i = 1; i <= count; ++i) {
        array.push_back({{"DataX", "padded"},
                         {"DataY", std::to_string(i)},
                         {"Type", "Banker"},
                         {"Text", "B"},
                         {"Pad", pad}});
    }
    return QByteArray::fromStdString(array.dump());
}

constexpr qsizetype kTwoMegabytes = 2 * 1024 * 1024;

}  // namespace

class TestFaultMatrix : public QObject {
    Q_OBJECT

private slots:
    // Answers take longer than the poll period, so polls overlap and finish out of order. The
    // shoe grows with every request: an older answer applied after a newer one would shrink it.
    void slowAnswersOverlapAndOnlyNewerOnesAreApplied() {
        ProviderFixture fixture;
        ScriptedResponse predictions = ScriptedResponse::json(200, predictionsJson({kStrategy}));
        predictions.delay = 120ms;
        fixture.server.respond("/api/predict", predictions);
        int served = 0;
        fixture.server.route("/api/svgdata", [&](const RecordedRequest&) {
            ++served;
            ScriptedResponse response = ScriptedResponse::json(
                200, marksJson(QStringLiteral("slow"), QString(8 + served, QLatin1Char('P'))));
            response.delay = served % 2 == 1 ? 300ms : 30ms;  // odd answers are overtaken
            return response;
        });

        ConsoleCapture console;
        auto provider = fixture.makeReadyProvider(50ms);
        QList<qsizetype> sizes;
        const auto recordSize = [&] { sizes.append(provider->results().size()); };
        connect(provider.get(), &SvgDataProvider::changed, this, recordSize);
        QTRY_VERIFY_WITH_TIMEOUT(served >= 30, 15000);

        const QByteArray final = marksJson(QStringLiteral("slow"), QString(45, QLatin1Char('B')));
        fixture.serveMarks(final);
        QTRY_COMPARE(provider->results().size(), 45);
        QTRY_COMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 45);
        // Every answer still under way arrives and is dropped as stale. The polls stop first:
        // on a loaded machine a poll may outlast the period, and then one is always under way.
        // Stopping also lets go of the holder's listeners, so the sizes are recorded anew.
        provider->dispose();
        connect(provider.get(), &SvgDataProvider::changed, this, recordSize);
        // Each poll ends in one of these lines (the last but one when its prediction answer came
        // after a newer refresh's), so once there are as many as answers served, none is left.
        const auto pollsEnded = [&] {
            return console.startingWith(QStringLiteral("오래된 응답 무시: 폴링 #")).size() +
                   console.startingWith(QStringLiteral("데이터 변화 없음")).size() +
                   console.startingWith(QStringLiteral("예측 업데이트 완료: ")).size() +
                   console.startingWith(QStringLiteral("오래된 예측 응답 무시: ")).size() +
                   console.startingWith(kPollFailed).size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(pollsEnded() == fixture.server.requestCount("/api/svgdata"),
                                 15000);

        QVERIFY2(std::is_sorted(sizes.begin(), sizes.end()), qPrintable(QDebug::toString(sizes)));
        QVERIFY(!console.startingWith(QStringLiteral("오래된 응답 무시: 폴링 #")).isEmpty());
        QCOMPARE(console.startingWith(kPollFailed), QStringList());
        QCOMPARE(console.startingWith(kPredictionFailed), QStringList());
        QCOMPARE(provider->results().size(), 45);
        QCOMPARE(provider->results().last().outcome, QStringLiteral("Banker"));
        QCOMPARE(provider->lastSvgData().size(), 45);
        QCOMPARE(provider->currentResultCount(), 45);
        QVERIFY(provider->isAnalysisReady());
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(fixture.navigations, 0);
    }

    // Answers the poll cannot use: one line, nothing changes, the next good answer is taken up.
    void aBrokenMarksAnswerFailsOnlyItsPoll_data() {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("cause");

        const ScriptedResponse shoe = ScriptedResponse::json(
            200, marksJson(QStringLiteral("shoe1"), QStringLiteral("PBPBPBPBPBPB")));
        QTest::newRow("connection reset mid-body")
            << withFault(shoe, Fault::ResetMidBody) << brokeOff(shoe);
        QTest::newRow("body cut short") << withFault(shoe, Fault::TruncatedBody) << brokeOff(shoe);
        QTest::newRow("invalid UTF-8")
            << ScriptedResponse::json(
                   200,
                   "[{\"DataX\":\"shoe\xff\",\"DataY\":\"1\",\"Type\":\"Player\",\"Text\":\"P\"}]")
            << "the body is not valid utf-8";
        // Nested this deeply beside a sibling member, an answer once exhausted the stack.
        const QString tooDeep = QStringLiteral("the JSON text nests deeper than 100 levels");
        QTest::newRow("100000 nested arrays")
            << ScriptedResponse::json(200, nested(100'000, "[", "", "]")) << tooDeep;
        QTest::newRow("100000 nested objects")
            << ScriptedResponse::json(200, nested(100'000, R"({"a":)", "1", "}")) << tooDeep;
        QTest::newRow("100000 nested arrays inside a mark")
            << ScriptedResponse::json(200, R"([{"DataX":)" + nested(100'000, "[", "", "]") +
                                               R"(,"DataY":"1","Type":"Player","Text":"P"}])")
            << tooDeep;
        QByteArray unfinished = paddedMarks(700, 3000);
        unfinished.chop(1);
        QTest::newRow("2 MB, the closing bracket missing")
            << ScriptedResponse::json(200, unfinished) << "parse_error";
        QTest::newRow("boolean where a string belongs")
            << ScriptedResponse::json(200, R"([{"DataX":"s","DataY":"1","Type":true,"Text":"P"}])")
            << R"("Type" must be a string, got boolean)";
    }

    void aBrokenMarksAnswerFailsOnlyItsPoll() {
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, cause);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBP")));
        awaitTask(provider->fetchSvgData());
        const QString savedAt =
            fixture.settings().value(ResultCacheKeys::lastUpdateTime).toString();

        fixture.server.respond("/api/svgdata", answer);
        fixture.now += 1s;
        ConsoleCapture console;
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        awaitTask(provider->fetchSvgData());

        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines()[0].startsWith(kPollFailed) && console.lines()[0].contains(cause),
                 qPrintable(console.lines()[0].left(300)));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(provider->results().size(), 3);
        QCOMPARE(provider->lastSvgData().size(), 3);
        QCOMPARE(fixture.navigations, 0);
        QCOMPARE(fixture.settings().value(ResultCacheKeys::lastUpdateTime).toString(), savedAt);

        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBPB")));
        console.clear();
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 4);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(console.startingWith(kPollFailed), QStringList());
    }

    // Answers of 2 MB and more are ordinary answers: the newest 600 results are kept.
    void aTwoMegabyteAnswerIsTakenUp_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::newRow("700 marks padded with an extra member") << paddedMarks(700, 3000) << 700;
        QTest::newRow("40000 marks")
            << marksJson(QStringLiteral("many"), QString(40'000, QLatin1Char('B'))) << 40'000;
    }

    void aTwoMegabyteAnswerIsTakenUp() {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QVERIFY(body.size() >= kTwoMegabytes);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.servePredictions(predictionsJson({kStrategy}));
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBP")));
        awaitTask(provider->fetchSvgData());

        fixture.serveMarks(body);
        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());

        QCOMPARE(console.lines().value(1),
                 QStringLiteral("데이터 길이 변경 감지: 이전=3, 새로운=%1").arg(count));
        QVERIFY(console.contains(QStringLiteral("업데이트된 결과 수: 600")));
        QCOMPARE(console.startingWith(kPollFailed), QStringList());
        QCOMPARE(provider->results().size(), 600);
        QCOMPARE(provider->results().first().dataY, QString::number(count - 599));
        QCOMPARE(provider->currentResultCount(), count);
        QCOMPARE(provider->lastSvgData().size(), count);
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), count);

        // The same large answer again is no change; a short shoe afterwards replaces it.
        console.clear();
        awaitTask(provider->fetchSvgData());
        QCOMPARE(console.lines(), QStringList{"데이터 변화 없음 - 업데이트 스킵"});
        fixture.serveMarks(marksJson(QStringLiteral("next"), QStringLiteral("PPPPPPPPPPP")));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 11);
        QVERIFY(provider->isNewGame());
    }

    // A prediction answer that breaks off: no predictions and an empty session record until the
    // next good answer, while the shoe itself is followed as usual.
    void aBrokenPredictionAnswerEmptiesThePredictions_data() {
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("cause");
        const ScriptedResponse good = ScriptedResponse::json(200, predictionWithRecord(3));
        QTest::newRow("connection reset mid-body")
            << withFault(good, Fault::ResetMidBody) << brokeOff(good);
        QTest::newRow("body cut short") << withFault(good, Fault::TruncatedBody) << brokeOff(good);
        QTest::newRow("strategy name nested 100000 deep")
            << ScriptedResponse::json(
                   200, R"({"nextPredictions":[{"strategy":)" + nested(100'000, "[", "", "]") +
                            R"(,"probabilities":{"Player":0.5,"Banker":0.5}}],"history":[]})")
            << "the JSON text nests deeper than 100 levels";
    }

    void aBrokenPredictionAnswerEmptiesThePredictions() {
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, cause);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(10, QLatin1Char('P'))));
        fixture.servePredictions(predictionWithRecord(1));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(provider->generateFullHistoryForStrategy(kStrategy).size(), 1);

        fixture.server.respond("/api/predict", answer);
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(11, QLatin1Char('P'))));
        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());

        const QStringList failures = console.startingWith(kPredictionFailed);
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].contains(cause), qPrintable(failures[0]));
        QVERIFY(console.contains(QStringLiteral("예측 업데이트 완료: 0개 전략")));
        QVERIFY(provider->predictions().isEmpty());
        QVERIFY(provider->generateFullHistoryForStrategy(kStrategy).isEmpty());
        QCOMPARE(provider->results().size(), 11);
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 11);

        fixture.servePredictions(predictionWithRecord(2));
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(12, QLatin1Char('P'))));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(provider->generateFullHistoryForStrategy(kStrategy).value(0).turnNumber, 2);
    }

    // The data and prediction endpoints share one address: the server goes away between the
    // marks and the prediction request, and comes back later.
    void aPredictionServerThatIsDownRefusesAndComesBack() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(10, QLatin1Char('P'))));
        fixture.servePredictions(predictionWithRecord(1));
        awaitTask(provider->fetchSvgData());

        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(11, QLatin1Char('P'))));
        ConsoleCapture console;
        console.onLine(QStringLiteral("업데이트된 결과 수: "), [&] { fixture.server.shutDown(); });
        awaitTask(provider->fetchSvgData());

        QCOMPARE(console.startingWith(kPredictionFailed),
                 QStringList{kPredictionFailed + QStringLiteral("Connection refused")});
        QVERIFY(provider->predictions().isEmpty());
        QVERIFY(provider->generateFullHistoryForStrategy(kStrategy).isEmpty());
        QCOMPARE(provider->results().size(), 11);

        // While it is down the poll fails too, and changes nothing.
        console.clear();
        awaitTask(provider->fetchSvgData());
        QCOMPARE(console.lines(), QStringList{kPollFailed + QStringLiteral("Connection refused")});
        QCOMPARE(provider->results().size(), 11);

        fixture.server.reopen();
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(12, QLatin1Char('P'))));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 12);
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(provider->generateFullHistoryForStrategy(kStrategy).size(), 1);
    }

    // A prediction request that never answers must not hold up the poll: the shoe keeps
    // following the table while more requests hang than there are connections to one address,
    // and predictions return once the hanging requests have timed out. A time-out of 2 s
    // instead of the product's 15 s: the twenty polls the shoe needs take about one.
    void aHangingPredictionServerDoesNotHoldUpThePoll() {
        ProviderFixture fixture;
        fixture.api().setRequestTimeout(2s);
        ScriptedResponse hang;
        hang.fault = Fault::Hang;
        fixture.server.respond("/api/predict", hang);
        int served = 0;
        fixture.server.route("/api/svgdata", [&](const RecordedRequest&) {
            ++served;
            return ScriptedResponse::json(
                200, marksJson(QStringLiteral("h"), QString(9 + served, QLatin1Char('B'))));
        });

        ConsoleCapture console;
        auto provider = fixture.makeReadyProvider(50ms);
        QTRY_VERIFY(provider->results().size() >= 30);
        // Every connection the prediction requests may open is held by one that hangs.
        QVERIFY(fixture.server.requestCount("/api/predict") >= 6);
        QVERIFY(provider->predictions().isEmpty());

        fixture.serveMarks(marksJson(QStringLiteral("h"), QString(40, QLatin1Char('P'))));
        fixture.servePredictions(predictionsJson({kStrategy}));
        QTRY_COMPARE(provider->results().size(), 40);
        // Requests still waiting for a connection time out as well, so the one this change made
        // may not come through. Once every changed poll has ended its prediction step, the next
        // hand finds the connections free.
        // (A refresh overtaken by a newer one ends with a line of its own instead.)
        const auto pollsStillPredicting = [&] {
            return console.startingWith(QStringLiteral("업데이트된 결과 수: ")).size() -
                   console.startingWith(QStringLiteral("예측 업데이트 완료: ")).size() -
                   console.startingWith(QStringLiteral("오래된 예측 응답 무시: ")).size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(pollsStillPredicting(), 0, 60000);
        fixture.serveMarks(marksJson(QStringLiteral("h"), QString(41, QLatin1Char('P'))));
        QTRY_COMPARE(provider->predictions().size(), 1);
        provider->dispose();

        QCOMPARE(console.startingWith(kPollFailed), QStringList());
        const QStringList timedOut = console.startingWith(kPredictionFailed);
        QVERIFY(!timedOut.isEmpty());
        QCOMPARE(timedOut, QStringList(timedOut.size(),
                                       kPredictionFailed + QStringLiteral("Operation canceled")));
    }

    // A settings folder that cannot be written, from start-up on. Nothing can be read there, so
    // the resets find nothing to clear and still clear the memory; every save fails and is
    // retried; the feed, the refusal and the return to the login screen carry on regardless, and
    // the first save after the folder can be written again lands.
    void anUnwritableSettingsFolderStopsNeitherTheFeedNorTheReset() {
        ProviderFixture fixture;
        fixture.breakStore();
        ConsoleCapture console;
        auto provider = fixture.makeReadyProvider();
        QCOMPARE(console.lines(), QStringList{"All data cleared: cache and memory initialized"});

        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(12, QLatin1Char('P'))));
        fixture.servePredictions(predictionsJson({kStrategy}));
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        console.clear();
        awaitTask(provider->fetchSvgData());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(provider->results().size(), 12);
        QCOMPARE(provider->predictions().size(), 1);
        const QStringList cacheLines = console.lines().filter(QRegularExpression("[Cc]ache"));
        QCOMPARE(cacheLines.size(), 8);
        QCOMPARE(cacheLines.first(),
                 QStringLiteral("Error saving cache: the preferences store could not write "
                                "\"baccarat_results_cache\" to ") +
                     fixture.settingsPath);
        QCOMPARE(cacheLines.last(), QStringLiteral("Max retry attempts reached for cache save"));
        QCOMPARE(fixture.waits, (QList<std::chrono::milliseconds>{1s, 2s, 3s}));

        fixture.server.respond("/api/svgdata", ScriptedResponse::json(401, R"({"error":"key"})"));
        console.clear();
        awaitTask(provider->fetchSvgData());
        QCOMPARE(console.lines(),
                 (QStringList{"로그아웃 트리거: 서버에서 200이 아닌 응답을 받음",
                              R"(응답 코드: 401, 응답 내용: {"error":"key"})",
                              "All data cleared: cache and memory initialized",
                              "Session expired: Max API failures reached, redirecting to login"}));
        QCOMPARE(fixture.navigations, 1);
        QVERIFY(provider->results().isEmpty());
        QVERIFY(provider->lastSvgData().isEmpty());
        QVERIFY(!provider->isAnalysisReady());

        fixture.repairStore();
        fixture.serveMarks(marksJson(QStringLiteral("s2"), QStringLiteral("PBPB")));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 4);
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 4);
        QCOMPARE(fixture.settings().value(ResultCacheKeys::gameSession).toString(),
                 provider->currentGameSessionId());
    }
};

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "test_fault_matrix.moc"
