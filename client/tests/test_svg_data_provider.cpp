// The game-data holder driven against a scripted loopback server, a real settings file and the
// real keyring: the poll, change detection, the shoe, predictions, the cache and the reset.
#include <QtTest>
#include <nlohmann/json.hpp>

#include "await_task.h"
#include "console_capture.h"
#include "models/prediction_history_manager.h"
#include "platform/keychain_credential_store.h"
#include "provider_fixture.h"
#include "providers/result_cache.h"

using namespace std::chrono_literals;

namespace {

// The exact header line the provider prints before reporting an applied update: a leading newline,
// a bracketed heading and 42 '=' signs. Tests compare whole console lines, so the count matters.
const QString kBanner = QStringLiteral("\n[새로운 게임 결과 감지] ") + QString(42, QLatin1Char('='));
// The closing line of the same report, 59 '=' signs then a newline; it ends the first poll's exact
// line list below.
const QString kFooter = QString(59, QLatin1Char('=')) + QLatin1Char('\n');

// Whether `expected` occurs in `lines` in this order, other lines allowed in between.
bool inOrder(const QStringList& lines, const QStringList& expected) {
    // Index of the next expected line still to be found; it only moves forward, so each expected
    // line must match a later console line than the one before it.
    qsizetype next = 0;
    for (const QString& line : lines) {
        // Taking the earliest match is enough for a subsequence test. With lines {a, x, b},
        // expected {a, b} reaches 2 and holds, while {b, a} stops at 1. An empty expected list
        // always holds.
        if (next < expected.size() && line == expected[next]) {
            ++next;
        }
    }
    // True only when every expected line was matched in turn.
    return next == expected.size();
}

// Builds one history element for a prediction answer. The probabilities and actual outcome are
// fixed; %2 gets true or false unquoted so it stays a JSON boolean, and %3 gets the turn number.
QString history(const char* strategy, int turn, bool correct) {
    return QStringLiteral(R"({"strategy":"%1","probabilities":{"Player":0.4,"Banker":0.6},)"
                          R"("actualOutcome":"Banker","isCorrect":%2,"turn":%3})")
        .arg(QString::fromUtf8(strategy))
        .arg(correct ? "true" : "false")
        .arg(turn);
}

// A settings format that counts the times its file is written: each flush that has something to
// store writes the whole file once.
int settingsFileWrites = 0;

// Reads the whole map back in one stream read; returning false on a bad stream status tells
// QSettings the file could not be read.
bool readCountedSettings(QIODevice& device, QSettings::SettingsMap& map) {
    QDataStream stream(&device);
    stream >> map;
    return stream.status() == QDataStream::Ok;
}

// Counts the call before writing, so a failed write is still counted as an attempt on the file.
bool writeCountedSettings(QIODevice& device, const QSettings::SettingsMap& map) {
    ++settingsFileWrites;
    QDataStream stream(&device);
    stream << map;
    return stream.status() == QDataStream::Ok;
}

}  // namespace

// Drives a real SvgDataProvider through ProviderFixture: a loopback server with scripted routes, a
// settings file, a movable clock and recorded retry waits.
class TestSvgDataProvider : public QObject {
    Q_OBJECT

private slots:
    // The expected text is built with nlohmann ordered_json so the keys keep the order outcome,
    // dataX, dataY. dump() with no arguments gives compact output with quotes, backslashes and
    // control characters escaped and non-ASCII left as UTF-8.
    void theCacheIsCompactJsonInMemberOrder() {
        const QList<BaccaratResult> results{
            {QStringLiteral("Player"), QStringLiteral("슈\"1\\"), QStringLiteral("1")},
            {QStringLiteral("Tie"), QStringLiteral("a\nb\tc"), QString(QChar(0x01)) + QChar(0x1F)},
            {QStringLiteral("Unknown"), QString(), QStringLiteral("é/😀")},
        };
        // An explicit array, so an empty result list would also dump as [] and not as null.
        nlohmann::ordered_json expected = nlohmann::ordered_json::array();
        for (const BaccaratResult& r : results) {
            expected.push_back({{"outcome", r.outcome.toStdString()},
                                {"dataX", r.dataX.toStdString()},
                                {"dataY", r.dataY.toStdString()}});
        }
        // The rows hold quotes, a backslash, tab, newline, U+0001 and U+001F, an empty string, an
        // accented letter and an emoji, which covers each escaping case the dump makes.
        QCOMPARE(encodeResultsCache(results), QString::fromStdString(expected.dump()));
        // An empty list encodes as an empty JSON array.
        QCOMPARE(encodeResultsCache({}), QStringLiteral("[]"));
    }

    void firstPollStartsASessionWithoutPredictions() {
        // Each test builds its own fixture, so server routes, settings file and clock start fresh.
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // Five marks B B P T B under shoe name shoe1; their dataY values count from 1 to 5.
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("BBPTB")));

        // Capture starts right before the poll, so the list below holds only this poll's lines.
        ConsoleCapture console;
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        awaitTask(provider->fetchSvgData());

        // The whole output of a first poll, in order: the new-session line, the length change from
        // 0 to 5, the banner, the counts, zero strategies and the footer.
        QCOMPARE(console.lines(), (QStringList{
                                      "[VANTIO] New game session detected",
                                      "데이터 길이 변경 감지: 이전=0, 새로운=5",
                                      kBanner,
                                      "이전 결과 수: 0",
                                      "새로운 결과 수: 5",
                                      "업데이트된 결과 수: 5",
                                      "예측 업데이트 완료: 0개 전략",
                                      kFooter,
                                  }));
        // One applied update sends one changed signal.
        QCOMPARE(changed.count(), 1);
        // The session id is the shoe's dataX joined by an underscore to a number;
        // aNewShoeStartsANewSession shows that number growing by 60000 when the clock moves 60s.
        QCOMPARE(provider->currentGameSessionId(), QStringLiteral("shoe1_1740805509120"));
        // The first shoe seen is not reported as a new game; only a switch from a previous shoe
        // is.
        QCOMPARE(provider->isNewGame(), false);
        // Five results are below the ten that tenResultsMakeTheAnalysisReady requires.
        QCOMPARE(provider->isAnalysisReady(), false);
        QCOMPARE(provider->currentResultCount(), 5);
        QCOMPARE(provider->results().size(), 5);
        QCOMPARE(provider->results().at(3).outcome, QStringLiteral("Tie"));
        // Without analysis ready no prediction request is sent at all.
        QCOMPARE(fixture.server.requestCount("/api/predict"), 0);

        // The first save after the reset writes no backup.
        const QSettings store = fixture.settings();
        // No cache existed before this save, so there was nothing to rotate into the backup key.
        QVERIFY(!store.contains(ResultCacheKeys::backup));
        // The results cache holds the marks in board order, each with its outcome and both data
        // fields, in the compact form checked by theCacheIsCompactJsonInMemberOrder.
        QCOMPARE(store.value(ResultCacheKeys::results).toString(),
                 QStringLiteral(R"([{"outcome":"Banker","dataX":"shoe1","dataY":"1"},)"
                                R"({"outcome":"Banker","dataX":"shoe1","dataY":"2"},)"
                                R"({"outcome":"Player","dataX":"shoe1","dataY":"3"},)"
                                R"({"outcome":"Tie","dataX":"shoe1","dataY":"4"},)"
                                R"({"outcome":"Banker","dataX":"shoe1","dataY":"5"}])"));
        // The saved session id is the one now in memory.
        QCOMPARE(store.value(ResultCacheKeys::gameSession).toString(), provider->currentGameSessionId());
        // The saved count is the number of marks received.
        QCOMPARE(store.value(ResultCacheKeys::resultCount).toInt(), 5);
        // Only the milliseconds are pinned: the fixture clock gives .120 here, and later tests see
        // :10.620 after adding 1.5s and :11.120 after two 1s steps.
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.120$)")
                    .match(store.value(ResultCacheKeys::lastUpdateTime).toString())
                    .hasMatch());
    }

    // The readiness boundary: 9 results stay not ready, 10 become ready.
    void tenResultsMakeTheAnalysisReady_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ready");
        QTest::newRow("9") << 9 << false;
        QTest::newRow("10") << 10 << true;
    }

    void tenResultsMakeTheAnalysisReady() {
        QFETCH(int, count);
        QFETCH(bool, ready);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // count Player marks under one shoe, so the only difference between rows is the length.
        fixture.serveMarks(marksJson(QStringLiteral("s9"), QString(count, QLatin1Char('P'))));
        // Two strategies on offer, so a ready provider must report exactly two.
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법"), QStringLiteral("퐁당법")}));

        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());

        QCOMPARE(provider->isAnalysisReady(), ready);
        // The prediction endpoint is called once only when ready, and not at all otherwise.
        QCOMPARE(fixture.server.requestCount("/api/predict"), ready ? 1 : 0);
        QCOMPARE(provider->predictions().size(), ready ? 2 : 0);
        // The completion line is printed in both cases; its count is 0 when no prediction was
        // asked for.
        QVERIFY(console.contains(QStringLiteral("예측 업데이트 완료: %1개 전략").arg(ready ? 2 : 0)));
    }

    // A repeated board skips the update but still runs the save.
    void theSameMarksTwiceSkipTheUpdateButStillSave() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBP")));
        awaitTask(provider->fetchSvgData());
        // The cache as written by the first poll, kept to compare with both keys after the second.
        const QString cached = fixture.settings().value(ResultCacheKeys::results).toString();

        // Moving the clock makes the second save's time distinct from the first's.
        fixture.now += 1500ms;
        ConsoleCapture console;
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        awaitTask(provider->fetchSvgData());

        // A repeated board prints only the single no-change line, with no banner or counts.
        QCOMPARE(console.lines(), QStringList{"데이터 변화 없음 - 업데이트 스킵"});
        QCOMPARE(changed.count(), 0);
        const QSettings store = fixture.settings();
        // The save still rotates: the previous results become the backup, and the results text is
        // the same.
        QCOMPARE(store.value(ResultCacheKeys::backup).toString(), cached);
        QCOMPARE(store.value(ResultCacheKeys::results).toString(), cached);
        // The first save ended in :09.120, and 1.5s later gives :10.620, so the time stamp did
        // move on this save.
        QVERIFY(store.value(ResultCacheKeys::lastUpdateTime).toString().endsWith(QStringLiteral(":10.620")));
    }

    // Every flush rewrites the whole file and syncs it to disk: a save of the cache, made after
    // every poll, flushes its keys together, once.
    void aSaveOfTheCacheWritesTheFileOnce() {
        // The counted format replaces the fixture's normal one, so every settings write passes
        // through writeCountedSettings.
        ProviderFixture fixture;
        fixture.settingsFormat = QSettings::registerFormat(
            QStringLiteral("counted"), readCountedSettings, writeCountedSettings);
        // The format is set before the provider is made, so the provider's store uses it from the
        // start.
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBP")));

        // The first save has no backup to keep; the second keeps the first as its backup.
        for (const int keys : {4, 5}) {
            // Reset per poll, so each pass counts the writes of that one save.
            settingsFileWrites = 0;
            fixture.now += 1s;
            awaitTask(provider->fetchSvgData());
            // All keys of one save go out in a single file write, not one per key.
            QCOMPARE(settingsFileWrites, 1);
            QCOMPARE(fixture.settings().allKeys().size(), keys);
        }
        const QSettings store = fixture.settings();
        // Three marks P B P give a count of 3.
        QCOMPARE(store.value(ResultCacheKeys::resultCount).toInt(), 3);
        QCOMPARE(store.value(ResultCacheKeys::gameSession).toString(),
                 provider->currentGameSessionId());
        // Both polls served the same marks, so the rotated backup equals the new results.
        QCOMPARE(store.value(ResultCacheKeys::backup), store.value(ResultCacheKeys::results));
        // Two 1s steps from :09.120 give :11.120.
        QVERIFY(store.value(ResultCacheKeys::lastUpdateTime)
                    .toString()
                    .endsWith(QStringLiteral(":11.120")));
    }

    // Each row is the second poll's board after the three-mark board P B P; lines are the first
    // console lines expected for it.
    void changeDetectionRules_data() {
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QStringList>("lines");

        // A new third mark with dataY 9 is found by comparing last marks; each mark is printed as
        // Text (dataX, dataY).
        QTest::newRow("new last mark")
            << marksJson({{"s", "1", "Player", "P"}, {"s", "2", "Banker", "B"}, {"s", "9", "Tie", "T"}})
            << QStringList{"새로운 결과 감지:", "  이전 마지막: P (s, 3)", "  새로운 마지막: T (s, 9)"};
        // Only the Type of the middle mark changes, so before and after print the same Text and
        // coordinates, and the change is reported at its index.
        QTest::newRow("only the type of a middle mark")
            << marksJson({{"s", "1", "Player", "P"}, {"s", "2", "Unknown", "B"}, {"s", "3", "Player", "P"}})
            << QStringList{"데이터 변경 감지 (인덱스 1):", "  이전: B (s, 2)", "  새로운: B (s, 2)"};
        // The last mark keeps its Text and coordinates and only its Type changes, so a last-mark
        // comparison alone would miss it; the element-by-element walk reports index 2.
        QTest::newRow("type of the last mark is found by the walk")
            << marksJson({{"s", "1", "Player", "P"}, {"s", "2", "Banker", "B"}, {"s", "3", "Tie", "P"}})
            << QStringList{"데이터 변경 감지 (인덱스 2):", "  이전: P (s, 3)", "  새로운: P (s, 3)"};
    }

    void changeDetectionRules() {
        QFETCH(QByteArray, next);
        QFETCH(QStringList, lines);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(
            marksJson({{"s", "1", "Player", "P"}, {"s", "2", "Banker", "B"}, {"s", "3", "Player", "P"}}));
        awaitTask(provider->fetchSvgData());

        fixture.serveMarks(next);
        ConsoleCapture console;
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        awaitTask(provider->fetchSvgData());

        // The detection lines must lead the output, exactly as the row lists them.
        QCOMPARE(console.lines().mid(0, lines.size()), lines);
        // The banner follows straight after, showing the change was applied as an update.
        QCOMPARE(console.lines().value(lines.size()), kBanner);
        QCOMPARE(changed.count(), 1);
    }

    void aNewShoeStartsANewSessionAndFillsItsRecord() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // Eleven marks make the first shoe ready, so predictions are requested and a session is
        // recorded.
        fixture.serveMarks(marksJson(QStringLiteral("shoeA"), QStringLiteral("PPBBPPBBPPB")));
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법")}));
        awaitTask(provider->fetchSvgData());
        const QString firstSession = provider->currentGameSessionId();
        QVERIFY(!provider->isNewGame());

        // The clock moves 60s, which shows in the new session id's suffix.
        fixture.now += 60s;
        // A different dataX marks a new shoe; twelve marks keep the analysis ready.
        fixture.serveMarks(marksJson(QStringLiteral("shoeB"), QStringLiteral("BPBPBPBPBPBP")));
        // The answer has no next predictions but two history records at turns 3 and 4, one correct
        // and one not.
        fixture.servePredictions(QStringLiteral(R"({"nextPredictions":[],"history":[%1,%2]})")
                                     .arg(history("연승법", 3, true), history("연승법", 4, false))
                                     .toUtf8());
        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());

        // shoeA's id ended in 509120; 60s later shoeB's ends in 569120, a difference of 60000.
        QCOMPARE(provider->currentGameSessionId(), QStringLiteral("shoeB_1740805569120"));
        // A switch from one shoe to another is reported as a new game.
        QVERIFY(provider->isNewGame());
        // The session line comes first, before the new-game lines that name the last result of the
        // old shoe and the first of the new.
        QCOMPARE(console.lines().first(), QStringLiteral("[VANTIO] New game session detected"));
        QVERIFY(console.contains(QStringLiteral("새로운 게임 시작 감지!")));
        QVERIFY(console.contains(QStringLiteral("이전 게임 마지막 결과: Banker (shoeA, 11)")));
        QVERIFY(console.contains(QStringLiteral("새 게임 첫 결과: Banker (shoeB, 1)")));

        // The record built for the strategy holds the two history entries, filed under the new
        // session's id.
        const QList<PredictionHistory> record =
            provider->generateFullHistoryForStrategy(QStringLiteral("연승법"));
        QCOMPARE(record.size(), 2);
        QCOMPARE(record[0].gameSessionId, provider->currentGameSessionId());
        // Turn numbers are taken from the answer's history, here the second record's 4.
        QCOMPARE(record[1].turnNumber, 4);
        QVERIFY(firstSession != provider->currentGameSessionId());
    }

    void anEmptyBoardAwaitsANewGameAndKeepsTheReference() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // Kept to serve again after the empty board.
        const QByteArray shoe = marksJson(QStringLiteral("shoe1"), QStringLiteral("PPBBPPBBPPBB"));
        fixture.serveMarks(shoe);
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법")}));
        awaitTask(provider->fetchSvgData());
        const QString session = provider->currentGameSessionId();

        // An empty mark list is a valid answer, handled separately from a failure.
        fixture.serveMarks("[]");
        ConsoleCapture console;
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        awaitTask(provider->fetchSvgData());

        // An empty board prints only its own line and skips the change report.
        QCOMPARE(console.lines(),
                 QStringList{"[VANTIO] Empty svgDataList received, entering new game wait state"});
        // The provider is still cleared and notified once.
        QCOMPARE(changed.count(), 1);
        QVERIFY(provider->results().isEmpty());
        QVERIFY(provider->predictions().isEmpty());
        QVERIFY(provider->isNewGame());
        QVERIFY(!provider->isAnalysisReady());
        QCOMPARE(provider->currentResultCount(), 0);
        // The session id stays, so the old shoe remains the reference.
        QCOMPARE(provider->currentGameSessionId(), session);
        // The last received marks are kept, all twelve, for comparing the next board against.
        QCOMPARE(provider->lastSvgData().size(), 12);

        // The old shoe's marks coming back are no change at all.
        fixture.serveMarks(shoe);
        console.clear();
        awaitTask(provider->fetchSvgData());
        // It matches the kept reference, so nothing is reapplied and the results stay empty.
        QCOMPARE(console.lines(), QStringList{"데이터 변화 없음 - 업데이트 스킵"});
        QVERIFY(provider->results().isEmpty());
    }

    void onlyTheNewest600ResultsAreKept() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // One mark more than the provider keeps.
        fixture.serveMarks(marksJson(QStringLiteral("long"), QString(601, QLatin1Char('B'))));
        fixture.servePredictions(predictionsJson({}));
        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());

        QCOMPARE(provider->results().size(), 600);
        // The oldest mark, dataY 1, is dropped, so the kept list starts at dataY 2.
        QCOMPARE(provider->results().first().dataY, QStringLiteral("2"));
        // The count still reports every mark received, 601, as does the saved count below.
        QCOMPARE(provider->currentResultCount(), 601);
        // The update line shows the 600 results kept.
        QVERIFY(console.contains(QStringLiteral("업데이트된 결과 수: 600")));
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 601);
    }

    // The status alone decides: a refusal whose body is not valid text resets just the same.
    void aRefusedPollResetsEverythingAndReturnsToLogin_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // A refusal with a readable JSON body, logged as it stands.
        QTest::newRow("401, JSON") << 401 << QByteArray("application/json; charset=utf-8")
                                   << QByteArray(R"({"error":"key"})") << R"({"error":"key"})";
        // The two invalid bytes each become U+FFFD in the logged body.
        QTest::newRow("403, not valid UTF-8")
            << 403 << QByteArray("application/json; charset=utf-8") << QByteArray("\xff\xfe denied")
            << "\uFFFD\uFFFD denied";
        // The lone 0xC0 byte breaks the UTF-8 between the Korean text and the rest and becomes one
        // U+FFFD.
        QTest::newRow("502, HTML with a stray byte")
            << 502 << QByteArray("text/html; charset=utf-8")
            << QStringLiteral("<p>점검").toUtf8() + "\xc0" + QStringLiteral(" 중</p>").toUtf8()
            << QStringLiteral("<p>점검\uFFFD 중</p>");
    }

    void aRefusedPollResetsEverythingAndReturnsToLogin() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        ProviderFixture fixture;
        // Served before the first poll: an unrouted path answers 404, itself a refusal.
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PPBBPPBBPPBB")));
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법")}));
        // A 50ms poll period, so the timer, not the test, drives the polls here.
        auto provider = fixture.makeReadyProvider(50ms);
        // Waits until a timer poll has applied the twelve marks.
        QTRY_COMPARE(provider->results().size(), 12);
        // A token is stored in the real keyring so the reset's removal of it can be checked.
        KeychainCredentialStore keyring;
        awaitTask(keyring.write(QStringLiteral("jwt_token"), QStringLiteral("signed-in")));

        ConsoleCapture console;
        // Navigations counted before the refusal, so only the ones caused by it are counted.
        const int navigatedBefore = fixture.navigations;
        ScriptedResponse refusal = ScriptedResponse::json(status, body);
        refusal.contentType = contentType;
        // From now on every poll to the marks path gets the refusal with the row's status, content
        // type and body.
        fixture.server.respond("/api/svgdata", refusal);
        // Returning to login is seen as a navigation through the fixture.
        QTRY_VERIFY(fixture.navigations > navigatedBefore);

        // Polls overlap at their waits, so a second refusal's lines may come in between; the
        // first refusal's lines still come in this order.
        QVERIFY2(inOrder(console.lines(),
                         {"로그아웃 트리거: 서버에서 200이 아닌 응답을 받음",
                          QStringLiteral("응답 코드: %1, 응답 내용: ").arg(status) + shown,
                          "All data cleared: cache and memory initialized",
                          "Session expired: Max API failures reached, redirecting to login"}),
                 qPrintable(console.lines().join(QLatin1Char('|'))));
        // The reset clears memory: results, last marks, session id and readiness.
        QVERIFY(provider->results().isEmpty());
        QVERIFY(provider->lastSvgData().isEmpty());
        QVERIFY(provider->currentGameSessionId().isEmpty());
        QVERIFY(!provider->isAnalysisReady());
        // It also removes every settings key, backup included.
        QVERIFY(fixture.settings().allKeys().isEmpty());
        // The stored token is gone from the keyring.
        QCOMPARE(awaitTask(keyring.read(QStringLiteral("jwt_token"))), std::nullopt);

        // The poll goes on, and every further refusal resets and navigates again.
        const int requests = fixture.server.requestCount("/api/svgdata");
        // At least two more polls after the reset show the timer was not stopped.
        QTRY_VERIFY(fixture.server.requestCount("/api/svgdata") >= requests + 2);
        // A later refusal navigates again.
        QTRY_VERIFY(fixture.navigations > navigatedBefore + 1);
    }

    void aFailedPollIsLoggedAndKeepsTheState_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("cause");
        // Each cause is a substring of the logged error: a JSON parse failure, a top-level object,
        // a number in place of DataX, and array items that are not objects.
        QTest::newRow("not JSON") << QByteArray("<html>") << "parse_error";
        QTest::newRow("object, not array") << QByteArray(R"({"marks":[]})") << "must be a JSON array";
        QTest::newRow("number where a string belongs")
            << QByteArray(R"([{"DataX":7,"DataY":"1","Type":"Player","Text":"P"}])")
            << "\"DataX\" must be a string";
        QTest::newRow("array of numbers") << QByteArray("[1,2]") << "must be a JSON object";
    }

    void aFailedPollIsLoggedAndKeepsTheState() {
        QFETCH(QByteArray, body);
        QFETCH(QString, cause);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBP")));
        // Three marks applied before the bad answer.
        awaitTask(provider->fetchSvgData());

        fixture.serveMarks(body);
        ConsoleCapture console;
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        awaitTask(provider->fetchSvgData());

        // A bad body gives exactly one error line and no change report.
        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines()[0].startsWith(QStringLiteral("fetchSvgData 예외 발생: ")), qPrintable(console.lines()[0]));
        QVERIFY2(console.lines()[0].contains(cause), qPrintable(console.lines()[0]));
        QCOMPARE(changed.count(), 0);
        // The three applied results remain.
        QCOMPARE(provider->results().size(), 3);
        // A body that cannot be read is not a refusal, so there is no navigation to login.
        QCOMPARE(fixture.navigations, 0);

        // The next good answer is taken up as usual.
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBPB")));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 4);
    }

    void aTransportFailureIsLoggedOnce() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // The server is closed, so the connection fails before any HTTP status exists.
        fixture.server.shutDown();
        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());
        QCOMPARE(console.lines().size(), 1);
        // The transport error is logged once, on one line.
        QVERIFY(console.lines()[0].startsWith(QStringLiteral("fetchSvgData 예외 발생: Connection refused")));
    }

    void withoutNetworkThePollOnlyClearsTheReadyFlag() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // Ten marks make the provider ready, the state the offline polls then change.
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(10, QLatin1Char('B'))));
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법")}));
        awaitTask(provider->fetchSvgData());
        QVERIFY(provider->isAnalysisReady());

        // The fixture's connectivity stub now reports no network.
        fixture.connectivity->connected = false;
        const int requests = fixture.server.requestCount("/api/svgdata");
        QSignalSpy changed(provider.get(), &SvgDataProvider::changed);
        // Two offline polls: one changed signal in all, when the ready flag first drops; the
        // second poll changes nothing.
        awaitTask(provider->fetchSvgData());
        awaitTask(provider->fetchSvgData());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!provider->isAnalysisReady());
        QCOMPARE(provider->results().size(), 10);
        // No request reaches the server while offline.
        QCOMPARE(fixture.server.requestCount("/api/svgdata"), requests);

        // Back online, unchanged marks leave the flag down until the data changes.
        fixture.connectivity->connected = true;
        // The unchanged ten marks are skipped as no change, so the flag is not raised again.
        awaitTask(provider->fetchSvgData());
        QVERIFY(!provider->isAnalysisReady());
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(11, QLatin1Char('B'))));
        // An eleventh mark is a change, and the update sets the flag again.
        awaitTask(provider->fetchSvgData());
        QVERIFY(provider->isAnalysisReady());
    }

    // Overlapping polls may complete out of order; an answer older than the one applied is
    // dropped, a refusal too: it says nothing about the key that the newer answer accepted.
    void anAnswerOlderThanTheOneAppliedIsDropped_data() {
        QTest::addColumn<int>("olderStatus");
        // The held older answer is either marks or a refusal.
        QTest::newRow("marks") << 200;
        QTest::newRow("refusal") << 401;
    }

    void anAnswerOlderThanTheOneAppliedIsDropped() {
        QFETCH(int, olderStatus);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        KeychainCredentialStore keyring;
        awaitTask(keyring.write(QStringLiteral("jwt_token"), QStringLiteral("signed-in")));
        // Counts requests to the marks path: the first is held, and every later one gets six
        // marks.
        int served = 0;
        fixture.server.route("/api/svgdata", [&](const RecordedRequest&) {
            if (served++ == 0) {
                ScriptedResponse older = ScriptedResponse::json(
                    olderStatus, olderStatus == 200
                                     ? marksJson(QStringLiteral("s"), QStringLiteral("PPPPP"))
                                     : QByteArray(R"({"error":"key"})"));
                // A held answer waits at the server until released, so the test picks when it
                // arrives.
                older.held = true;
                return older;
            }
            return ScriptedResponse::json(200,
                                          marksJson(QStringLiteral("s"), QStringLiteral("PPPPPB")));
        });

        ConsoleCapture console;
        // The first poll is started but not awaited, so it stays under way.
        auto older = provider->fetchSvgData();
        // Waits until the server holds the first request, so the second poll is surely the later
        // one.
        QTRY_COMPARE(fixture.server.heldCount("/api/svgdata"), 1);
        // The second poll is answered at once and applied: six results.
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 6);
        // release returns true when a held answer was let go.
        QVERIFY(fixture.server.release("/api/svgdata"));
        awaitTask(std::move(older));

        // The older answer changes nothing: neither results nor last marks drop back to five.
        QCOMPARE(provider->results().size(), 6);
        QCOMPARE(provider->lastSvgData().size(), 6);
        // One line names the dropped poll #1 and the applied poll #2.
        QCOMPARE(console.startingWith(QStringLiteral("오래된 응답 무시")),
                 QStringList{"오래된 응답 무시: 폴링 #1 (이미 반영된 폴링 #2)"});
        // A dropped refusal neither navigates nor clears data, saved or in memory.
        QCOMPARE(fixture.navigations, 0);
        QVERIFY(
            !console.contains(QStringLiteral("All data cleared: cache and memory initialized")));
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 6);
        // The token survives the dropped refusal.
        QCOMPARE(awaitTask(keyring.read(QStringLiteral("jwt_token"))),
                 std::optional<QString>(QStringLiteral("signed-in")));
    }

    // Prediction answers travel on connections of their own, so an older refresh's answer, or
    // its time-out, may land after a newer refresh applied its answer: it changes nothing then.
    void aLatePredictionAnswerIsDropped_data() {
        // The older prediction answer either comes late or never comes and times out.
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("slow answer") << false;
        QTest::newRow("time-out") << true;
    }

    void aLatePredictionAnswerIsDropped() {
        QFETCH(bool, timesOut);
        ProviderFixture fixture;
        // Long enough for the newer refresh to be applied first, however loaded the machine.
        fixture.api().setRequestTimeout(1s);
        auto provider = fixture.makeReadyProvider();
        // The older answer names a different strategy and one history record, so any part of it
        // applied would show.
        const QByteArray older = QStringLiteral(R"({"nextPredictions":[{"strategy":"빈도법","probabilities":{"Player":0.5,"Banker":0.5}}],"history":[%1]})")
                                     .arg(history("빈도법", 5, false))
                                     .toUtf8();
        // The newer answer: one strategy with two history records.
        const QByteArray newer = QStringLiteral(R"({"nextPredictions":[{"strategy":"연승법","probabilities":{"Player":0.7,"Banker":0.3}}],"history":[%1,%2]})")
                                     .arg(history("연승법", 5, true), history("연승법", 6, true))
                                     .toUtf8();
        int asked = 0;
        // The first prediction request gets the late answer; every later one the newer answer.
        fixture.server.route("/api/predict", [&](const RecordedRequest&) {
            if (asked++ == 0) {
                ScriptedResponse late = ScriptedResponse::json(200, older);
                if (timesOut) {
                    // Hang sends nothing, so the request ends by time-out and leaves nothing held.
                    late.fault = ScriptedResponse::Fault::Hang;
                } else {
                    late.held = true;
                }
                return late;
            }
            return ScriptedResponse::json(200, newer);
        });

        // Ten marks make the first poll ready, which starts refresh #1.
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(10, QLatin1Char('P'))));
        auto first = provider->fetchSvgData();
        // Waits until refresh #1 reached the server before making the next poll.
        QTRY_COMPARE(asked, 1);
        // An eleventh mark is a change, so this poll asks again: refresh #2, answered at once.
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(11, QLatin1Char('P'))));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->predictions().value(0).strategy, QStringLiteral("연승법"));

        ConsoleCapture console;
        QSignalSpy notified(provider.get(), &SvgDataProvider::changed);
        // Only a held answer can be released; a hang has none, hence the expected value is the
        // negation of timesOut.
        QCOMPARE(fixture.server.release("/api/predict"), !timesOut);
        // Refresh #1 ends now, after refresh #2 was applied.
        awaitTask(std::move(first));

        QCOMPARE(provider->results().size(), 11);
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(provider->predictions().value(0).strategy, QStringLiteral("연승법"));
        // The record still holds refresh #2's two entries, and none from the older answer.
        QCOMPARE(provider->generateFullHistoryForStrategy(QStringLiteral("연승법")).size(), 2);
        QVERIFY(provider->generateFullHistoryForStrategy(QStringLiteral("빈도법")).isEmpty());
        // The dropped answer sends no changed signal.
        QCOMPARE(notified.size(), 0);
        QCOMPARE(console.startingWith(QStringLiteral("오래된 예측 응답 무시")),
                 QStringList{"오래된 예측 응답 무시: 갱신 #1 (이미 반영된 갱신 #2)"});
        // Dropping it prints no completion line.
        QVERIFY(!console.contains(QStringLiteral("예측 업데이트 완료: 1개 전략")));
    }

    // A reset and an empty board end the shoe that a refresh under way was asked for: its
    // answer, when it comes at last, brings back no predictions and files no records, neither
    // under the emptied session id nor under the old shoe's.
    void aRefreshUnderWayAcrossAResetChangesNothing_data() {
        // Two ways to end the shoe: a refusal that clears everything, and an empty board.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("refused poll, clear-all") << 401 << QByteArray(R"({"error":"key"})");
        QTest::newRow("empty mark list") << 200 << QByteArray("[]");
    }

    void aRefreshUnderWayAcrossAResetChangesNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A strategy no other test files records for: the record store is one per process.
        const QString strategy = QStringLiteral("보류법");
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // The prediction answer carries this test's own strategy and one history record, and is
        // held.
        ScriptedResponse late = ScriptedResponse::json(
            200, QStringLiteral(R"({"nextPredictions":[{"strategy":"%1","probabilities":)"
                                R"({"Player":0.7,"Banker":0.3}}],"history":[%2]})")
                     .arg(strategy, history("보류법", 9, true))
                     .toUtf8());
        late.held = true;
        fixture.server.respond("/api/predict", late);
        // Ten marks make the provider ready, so this poll starts a refresh that the held answer
        // keeps waiting.
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QString(10, QLatin1Char('P'))));
        auto underWay = provider->fetchSvgData();
        // The refresh is waiting at the server before the shoe ends.
        QTRY_COMPARE(fixture.server.heldCount("/api/predict"), 1);
        // The session exists before the reset, so the check below compares with what the reset
        // left.
        QVERIFY(!provider->currentGameSessionId().isEmpty());

        // The next poll gets the row's status and body: a refusal or an empty list.
        fixture.server.respond("/api/svgdata", ScriptedResponse::json(status, body));
        awaitTask(provider->fetchSvgData());
        QVERIFY(provider->results().isEmpty());
        QVERIFY(provider->predictions().isEmpty());
        // After the reset: empty for the refusal, the old id kept for the empty board.
        const QString session = provider->currentGameSessionId();

        ConsoleCapture console;
        QSignalSpy notified(provider.get(), &SvgDataProvider::changed);
        // Lets the stale answer arrive now.
        QVERIFY(fixture.server.release("/api/predict"));
        awaitTask(std::move(underWay));

        QVERIFY(provider->results().isEmpty());
        QVERIFY(provider->predictions().isEmpty());
        QCOMPARE(provider->currentGameSessionId(), session);
        QCOMPARE(notified.size(), 0);
        // Nothing was filed for the strategy under any session.
        QCOMPARE(PredictionHistoryManager::getHistories(strategy).size(), 0);
        // The stale answer is logged as refresh #1 dropped after refresh #2; ending the shoe
        // counts as the newer one.
        QCOMPARE(console.startingWith(QStringLiteral("오래된 예측 응답 무시")),
                 QStringList{"오래된 예측 응답 무시: 갱신 #1 (이미 반영된 갱신 #2)"});

        // The next shoe's refresh is applied as usual.
        fixture.servePredictions(predictionsJson({strategy}));
        // A new shoe of ten marks makes the provider ready again.
        fixture.serveMarks(marksJson(QStringLiteral("shoe2"), QString(10, QLatin1Char('B'))));
        awaitTask(provider->fetchSvgData());
        // The refresh for it is applied, so ending the shoe blocked only the stale answer.
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(provider->predictions().value(0).strategy, strategy);
    }

    void predictionRequestCarriesExactlyTheTwoHeaders() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // Ten marks so the poll asks for predictions.
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(10, QLatin1Char('P'))));
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법")}));
        awaitTask(provider->fetchSvgData());

        // The first request recorded on the prediction path.
        const RecordedRequest request = fixture.server.requestsTo("/api/predict").value(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        // The API key header carries the fixture's data key.
        QCOMPARE(request.header("x-api-key"), fixture.api().endpoints().dataApiKey.toUtf8());
        QVERIFY(request.body.isEmpty());
        // No body and no authorization header: only the two headers checked above are added.
        QVERIFY(request.header("authorization").isEmpty());
    }

    void aFailedPredictionEmptiesThePredictionsAndTheSessionRecord_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        // A server error status.
        QTest::newRow("500") << 500 << QByteArray("{}") << "Go server error: 500";
        // A history element without Banker: the logged reason names the missing probability.
        QTest::newRow("history without Banker")
            << 200
            << QByteArray(R"({"nextPredictions":[{"strategy":"연승법","probabilities":{"Player":0.6,"Banker":0.4}}],)"
                          R"("history":[{"strategy":"연승법","probabilities":{"Player":0.6},"actualOutcome":"Player","isCorrect":true,"turn":1}]})")
            << "Error fetching Go predictions: a history element lacks the \"Player\" or the \"Banker\" probability";
        // Bytes that are not JSON at all, reported with the parser's error code.
        QTest::newRow("garbage") << 200 << QByteArray("\xff\xfe garbage")
                                 << "Error fetching Go predictions: [json.exception.parse_error.101]";
    }

    void aFailedPredictionEmptiesThePredictionsAndTheSessionRecord() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(10, QLatin1Char('P'))));
        // The first refresh files one record for this strategy, so its removal can be seen.
        fixture.servePredictions(QStringLiteral(R"({"nextPredictions":[{"strategy":"빈도법","probabilities":{"Player":0.5,"Banker":0.5}}],"history":[%1]})")
                                     .arg(history("빈도법", 5, true))
                                     .toUtf8());
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->predictions().size(), 1);
        QCOMPARE(provider->generateFullHistoryForStrategy(QStringLiteral("빈도법")).size(), 1);

        // The next prediction answer fails in the row's way.
        fixture.servePredictions(body, status);
        // An eleventh mark makes the next poll refresh again.
        fixture.serveMarks(marksJson(QStringLiteral("s"), QString(11, QLatin1Char('P'))));
        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());

        // The part before the first colon finds the line; exactly one line starts so. For the 500
        // row that prefix is the whole text up to the colon before 500.
        QCOMPARE(console.startingWith(line.section(QLatin1Char(':'), 0, 0)).size(), 1);
        // The whole expected text must then lead that one line.
        QVERIFY2(console.startingWith(line.section(QLatin1Char(':'), 0, 0)).first().startsWith(line),
                 qPrintable(console.lines().join(QLatin1Char('|'))));
        // A failed refresh empties the predictions and the strategy's record, not just skips them.
        QVERIFY(provider->predictions().isEmpty());
        QVERIFY(provider->generateFullHistoryForStrategy(QStringLiteral("빈도법")).isEmpty());
        // The completion line still follows, with 0 strategies.
        QVERIFY(console.contains(QStringLiteral("예측 업데이트 완료: 0개 전략")));
    }

    void aFailedSaveRestoresTheBackup() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.serveMarks(marksJson(QStringLiteral("s"), QStringLiteral("P")));
        awaitTask(provider->fetchSvgData());
        // The cache after the first save, one mark.
        const QString first = fixture.settings().value(ResultCacheKeys::results).toString();
        fixture.serveMarks(marksJson(QStringLiteral("s"), QStringLiteral("PB")));
        awaitTask(provider->fetchSvgData());
        // The second save rotated the first results into the backup.
        QCOMPARE(fixture.settings().value(ResultCacheKeys::backup).toString(), first);

        // The store fails for the next write only: it works again by the time of the restore.
        fixture.breakStore();
        ConsoleCapture console;
        // Repaired when the error line appears, so the first failed write is the only one and the
        // restore can write.
        console.onLine(QStringLiteral("Error saving cache: "), [&] { fixture.repairStore(); });
        fixture.serveMarks(marksJson(QStringLiteral("s"), QStringLiteral("PBB")));
        // The third save, with three marks, meets the broken store.
        awaitTask(provider->fetchSvgData());

        // Every line mentioning the cache, in either case.
        const QStringList cacheLines = console.lines().filter(QRegularExpression("[Cc]ache"));
        // Error, first retry notice, restore: three lines and no more.
        QVERIFY2(cacheLines.size() == 3, qPrintable(console.lines().join(QLatin1Char('|'))));
        QVERIFY2(cacheLines[0].startsWith(QStringLiteral("Error saving cache: ")), qPrintable(cacheLines[0]));
        QCOMPARE(cacheLines[1], QStringLiteral("Cache save failed, attempt 1 of 3"));
        QCOMPARE(cacheLines[2], QStringLiteral("Restored from backup cache"));
        // Both keys hold the first save's results: the backup was written back in place of the
        // failed results.
        QCOMPARE(fixture.settings().value(ResultCacheKeys::results).toString(), first);
        QCOMPARE(fixture.settings().value(ResultCacheKeys::backup).toString(), first);
        // A restore that works needs no wait, so no retry delay was taken.
        QVERIFY(fixture.waits.isEmpty());

        // The count started again from 0: the next save goes through and rotates.
        awaitTask(provider->fetchSvgData());
        // The save goes through with the count 3.
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 3);
        // The rotated backup is the restored first results.
        QCOMPARE(fixture.settings().value(ResultCacheKeys::backup).toString(), first);
    }

    void failedSavesRetryAfterOneTwoAndThreeSeconds() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        // The store stays broken, so every retry fails.
        fixture.breakStore();
        fixture.serveMarks(marksJson(QStringLiteral("s"), QStringLiteral("PB")));
        ConsoleCapture console;
        // The retries run inside this poll, with waits the fixture records in place of sleeping.
        awaitTask(provider->fetchSvgData());

        // The waits grow 1s, 2s, 3s across the three retries.
        QCOMPARE(fixture.waits, (QList<std::chrono::milliseconds>{1s, 2s, 3s}));
        const QStringList cacheLines = console.lines().filter(QRegularExpression("[Cc]ache"));
        // Four errors: the first save and its three retries.
        QCOMPARE(cacheLines.filter(QStringLiteral("Error saving cache: ")).size(), 4);
        QCOMPARE(cacheLines.filter(QStringLiteral("Cache save failed, attempt")),
                 (QStringList{"Cache save failed, attempt 1 of 3", "Cache save failed, attempt 2 of 3",
                              "Cache save failed, attempt 3 of 3"}));
        // After the third retry the provider stops and says so.
        QCOMPARE(cacheLines.last(), QStringLiteral("Max retry attempts reached for cache save"));

        // While the count stands at 3 a failing save only says so; once the store works again
        // the next save succeeds.
        console.clear();
        // A new board makes another save.
        fixture.serveMarks(marksJson(QStringLiteral("s"), QStringLiteral("PBP")));
        awaitTask(provider->fetchSvgData());
        // With the count at 3 this save only prints the max-attempts line.
        QCOMPARE(console.lines().filter(QRegularExpression("[Cc]ache")).last(),
                 QStringLiteral("Max retry attempts reached for cache save"));
        // No new waits: no retry was tried.
        QCOMPARE(fixture.waits.size(), 3);

        // The store works again.
        fixture.repairStore();
        // The same three marks; the skipped update still saves.
        awaitTask(provider->fetchSvgData());
        // The save goes through with count 3, so the store repair was enough.
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 3);
    }

    void aRetryAfterTheStoreRecoversSucceeds() {
        ProviderFixture fixture;
        auto provider = fixture.makeReadyProvider();
        fixture.breakStore();
        // Each recorded wait repairs the store, so the first retry meets a working one.
        fixture.onWait = [&](std::chrono::milliseconds) { fixture.repairStore(); };
        fixture.serveMarks(marksJson(QStringLiteral("s"), QStringLiteral("PBB")));
        ConsoleCapture console;
        awaitTask(provider->fetchSvgData());

        // Just one wait of 1s: the first retry succeeded.
        QCOMPARE(fixture.waits, QList<std::chrono::milliseconds>{1s});
        QCOMPARE(fixture.settings().value(ResultCacheKeys::resultCount).toInt(), 3);
        // No max-attempts line.
        QVERIFY(!console.contains(QStringLiteral("Max retry attempts reached for cache save")));
    }

    // Disposed while a poll waits for its answer: the poll under way still runs to its end, and
    // no further poll starts.
    void disposeStopsThePollAndLetsTheOneUnderWayEnd() {
        ProviderFixture fixture;
        // Null until the provider exists; the route checks it so a request made before then is
        // served normally.
        SvgDataProvider* holder = nullptr;
        bool disposed = false;
        fixture.server.route("/api/svgdata", [&](const RecordedRequest&) {
            // The first request after the provider is known disposes it from inside the server's
            // handler.
            if (!disposed && holder) {
                holder->dispose();
                disposed = true;
            }
            // Requests served before the dispose get two marks.
            if (!disposed) {
                return ScriptedResponse::json(200,
                                              marksJson(QStringLiteral("s"), QStringLiteral("PB")));
            }
            // Under way when disposed (a request that was already on its way is too).
            ScriptedResponse underWay =
                ScriptedResponse::json(200, marksJson(QStringLiteral("s"), QStringLiteral("PBP")));
            // The 300ms delay keeps the answer in flight well after the dispose.
            underWay.delay = 300ms;
            return underWay;
        });
        // A 20ms poll period, so several timer polls would occur in the time checked below.
        auto provider = fixture.makeReadyProvider(20ms);
        holder = provider.get();
        // The dispose happened inside a request.
        QTRY_VERIFY(disposed);
        // The in-flight poll still applied its three marks after the dispose.
        QTRY_COMPARE(provider->results().size(), 3);

        // A second holder with the same period is the clock: once it has polled five more
        // times on the same event loop, a poll timer still running would have polled too.
        const int polled = fixture.server.requestCount("/api/svgdata");
        // A separate fixture with its own server, so its requests do not count on the first.
        ProviderFixture other;
        other.serveMarks("[]");
        // The same 20ms period on the same event loop, used as a clock.
        auto clock = other.makeReadyProvider(20ms);
        const int ticks = other.server.requestCount("/api/svgdata");
        // Five more ticks of the clock provider.
        QTRY_VERIFY(other.server.requestCount("/api/svgdata") >= ticks + 5);
        // The disposed provider made no further request in that time.
        QCOMPARE(fixture.server.requestCount("/api/svgdata"), polled);
    }
};

// A main with no GUI application; the provider tests draw nothing.
QTEST_GUILESS_MAIN(TestSvgDataProvider)
#include "test_svg_data_provider.moc"
