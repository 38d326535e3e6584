// The login and data server client against a scripted loopback server, with the session token
// in the real keyring (the test runs in its own D-Bus session).
#include <QtTest>
#include <nlohmann/json.hpp>

#include "await_task.h"
#include "console_capture.h"
#include "platform/keychain_credential_store.h"
#include "scripted_http_server.h"
#include "services/api_service.h"
#include "services/failures.h"
#include "services/http.h"
#include "switchable_credential_store.h"

namespace {

// The access key goes in the third endpoint slot. The tests expect it in x-api-key on data
// requests and never on sign-in.
const QString kKey = QStringLiteral("test_key_for_loopback_01");

QString storedToken() {
    KeychainCredentialStore store;
    return awaitTask(store.read(QStringLiteral("jwt_token"))).value_or(QStringLiteral("<none>"));
}

}  // namespace

class TestApiService : public QObject {
    Q_OBJECT

    ScriptedHttpServer* server = nullptr;
    // A new service is created for each test in init() and deleted in cleanup().
    ApiService* api = nullptr;

    // Every sign-in logs its URL at info level. Marking that line as expected keeps it out of the
    // output, and Qt Test fails the test if the line never comes.
    void ignoreLoginUrlLine() {
        QTest::ignoreMessage(QtInfoMsg, qPrintable("[API] 로그인 요청 URL: " + server->baseUrl() +
                                                    "/api/login"));
    }

private slots:
    // Qt Test runs init() before each test. Removing the stored token first means every test
    // starts with none in the keyring.
    void init() {
        server = new ScriptedHttpServer(this);
        api = new ApiService({server->baseUrl(), server->baseUrl(), kKey},
                             std::make_shared<KeychainCredentialStore>(), this);
        awaitTask(KeychainCredentialStore().remove(QStringLiteral("jwt_token")));
    }

    void cleanup() {
        // A test that failed half-way leaves no shared instance behind for the next one.
        ApiService::resetInstance();
        delete api;
        delete server;
    }

    // The username keeps its leading and trailing spaces and the password is sent unchanged; the
    // body goes out as UTF-8 JSON.
    void signInStoresTokenAndSendsTheFieldsAsTyped() {
        server->respond("/api/login", ScriptedResponse::json(
                                          200, R"({"status":"success","token":"tok.en.1"})"));
        ignoreLoginUrlLine();
        QTest::ignoreMessage(QtInfoMsg, "[API] 토큰을 저장했습니다");

        const LoginResult result =
            awaitTask(api->login(QStringLiteral(" 010-1234 "), QStringLiteral("비밀번호 123")));

        QCOMPARE(result.status, QStringLiteral("success"));
        QCOMPARE(result.token, QStringLiteral("tok.en.1"));
        QCOMPARE(api->token(), std::optional<QString>(QStringLiteral("tok.en.1")));
        QCOMPARE(storedToken(), QStringLiteral("tok.en.1"));

        const RecordedRequest request = server->requestsTo("/api/login").value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        const auto body = nlohmann::json::parse(request.body.toStdString());
        QCOMPARE(QString::fromStdString(body.at("username")), QStringLiteral(" 010-1234 "));
        QCOMPARE(QString::fromStdString(body.at("password")), QStringLiteral("비밀번호 123"));
        QVERIFY(request.header("x-api-key").isEmpty());
    }

    // 401 and 403 map to fixed messages. Any other status becomes "서버 오류: " plus the body, which
    // is empty when the body is, and failureText adds the "Exception: " prefix.
    void signInRefusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");

        QTest::newRow("401") << 401 << QByteArray(R"({"message":"x"})")
                             << "Exception: 잘못된 자격 증명입니다.";
        QTest::newRow("403") << 403 << QByteArray("{}")
                             << "Exception: 비활성화되었거나 만료된 계정입니다.";
        QTest::newRow("500 empty") << 500 << QByteArray() << "Exception: 서버 오류: ";
        QTest::newRow("500 with body")
            << 500 << QByteArray("database down") << "Exception: 서버 오류: database down";
        QTest::newRow("429 Korean body")
            << 429 << QByteArray("너무 많은 시도입니다") << "Exception: 서버 오류: 너무 많은 시도입니다";
    }

    void signInRefusals() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        server->respond("/api/login", ScriptedResponse::json(status, body));
        ignoreLoginUrlLine();
        // If login returns, QFAIL ends the test; only an ApiException counts as the expected
        // refusal.
        try {
            awaitTask(api->login(QStringLiteral("user"), QStringLiteral("secret1")));
            QFAIL("sign-in should have failed");
        } catch (const ApiException& e) {
            QCOMPARE(failureText(e), text);
        }
        // A refused sign-in sets no token, either in memory or in the keyring.
        QCOMPARE(api->token(), std::nullopt);
        QCOMPARE(storedToken(), QStringLiteral("<none>"));
    }

    // A 200 answer without a string "token" must still fail, whether the field is missing, is a
    // number, sits in an array or the body is not JSON at all.
    void answersWithoutAStringTokenFailAndStoreNothing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no token") << QByteArray(R"({"status":"success"})");
        QTest::newRow("number token") << QByteArray(R"({"token":42})");
        QTest::newRow("array answer") << QByteArray(R"(["token"])");
        QTest::newRow("not JSON") << QByteArray("<html>ok</html>");
    }

    void answersWithoutAStringTokenFailAndStoreNothing() {
        QFETCH(QByteArray, body);
        server->respond("/api/login", ScriptedResponse::json(200, body));
        ignoreLoginUrlLine();
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 awaitTask(api->login(QStringLiteral("u"), QStringLiteral("p"))));
        QCOMPARE(api->token(), std::nullopt);
        QCOMPARE(storedToken(), QStringLiteral("<none>"));
    }

    void transportFailureReachesTheCaller() {
        // The base URL is read before the server shuts down, for the expected log line.
        const QString base = server->baseUrl();
        server->shutDown();
        QTest::ignoreMessage(QtInfoMsg, qPrintable("[API] 로그인 요청 URL: " + base + "/api/login"));
        // With nothing listening, both sign-in and the data fetch throw TransportError instead of
        // returning a response.
        QVERIFY_THROWS_EXCEPTION(TransportError,
                                 awaitTask(api->login(QStringLiteral("u"), QStringLiteral("p"))));
        QVERIFY_THROWS_EXCEPTION(TransportError, awaitTask(api->fetchSvgData()));
    }

    // Extra keys are ignored, and the raw body is logged as it arrived.
    void telegramId() {
        server->respond("/api/telegram-id",
                        ScriptedResponse::json(200, R"({"telegram_id":"obrix_help","x":1})"));
        QTest::ignoreMessage(QtInfoMsg, qPrintable("[API] Telegram ID 요청 URL: " +
                                                    server->baseUrl() + "/api/telegram-id"));
        QTest::ignoreMessage(QtInfoMsg,
                             R"([API] Telegram ID 응답 내용: {"telegram_id":"obrix_help","x":1})");
        QCOMPARE(awaitTask(api->getTelegramId()), QStringLiteral("obrix_help"));
    }

    void telegramIdFailuresBecomeOneMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("cause");

        QTest::newRow("missing key") << 200 << QByteArray("{}")
                                     << R"(Exception: 응답에 "telegram_id" 키가 없습니다.)";
        QTest::newRow("non-200") << 503 << QByteArray("{}")
                                 << "Exception: Telegram ID를 가져오지 못했습니다. 상태 코드: 503";
    }

    // Both a missing key and a non-200 status are logged with their own cause, but the caller
    // always gets the same generic message.
    void telegramIdFailuresBecomeOneMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, cause);
        server->respond("/api/telegram-id", ScriptedResponse::json(status, body));
        QTest::ignoreMessage(QtInfoMsg, qPrintable("[API] Telegram ID 요청 URL: " +
                                                    server->baseUrl() + "/api/telegram-id"));
        // The body is only logged for a 200 answer, so the 503 row expects no body line.
        if (status == 200) {
            QTest::ignoreMessage(QtInfoMsg, "[API] Telegram ID 응답 내용: {}");
        }
        QTest::ignoreMessage(QtInfoMsg, qPrintable("[API Error] Telegram ID 가져오기 실패: " + cause));
        try {
            awaitTask(api->getTelegramId());
            QFAIL("the support id fetch should have failed");
        } catch (const ApiException& e) {
            QCOMPARE(e.message(), QStringLiteral("Telegram ID를 가져오는 중 오류가 발생했습니다."));
        }
    }

    // A refusal is returned whatever its body holds; a body that is not valid in its charset
    // is only shown, so what does not decode reads as replacement characters.
    void fetchSvgDataReturnsEveryStatusWithTheKey_data() {
        // The invalid bytes decode to U+FFFD replacement characters rather than making the fetch
        // fail.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("401, JSON")
            << 401 << QByteArray("application/json; charset=utf-8")
            << QByteArray(R"({"error":"bad key"})") << R"({"error":"bad key"})";
        QTest::newRow("403, not valid UTF-8")
            << 403 << QByteArray("application/json; charset=utf-8") << QByteArray("\xff\xfe denied")
            << "\uFFFD\uFFFD denied";
        QTest::newRow("503, HTML with a stray byte")
            << 503 << QByteArray("text/html; charset=UTF-8")
            << QStringLiteral("<p>점검").toUtf8() + "\xff" + QStringLiteral(" 중</p>").toUtf8()
            << QStringLiteral("<p>점검\uFFFD 중</p>");
    }

    // Whatever the status, fetchSvgData returns it with the decoded body instead of throwing, and
    // it still sends the access key.
    void fetchSvgDataReturnsEveryStatusWithTheKey() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        ScriptedResponse refusal = ScriptedResponse::json(status, body);
        refusal.contentType = contentType;
        server->respond("/api/svgdata", refusal);
        const ApiResponse response = awaitTask(api->fetchSvgData());
        QCOMPARE(response.statusCode, status);
        QTEST(response.body, "text");
        QCOMPARE(server->requestsTo("/api/svgdata").value(0).header("x-api-key"), kKey.toUtf8());
    }

    // A redirect is an answer like any other: Qt would otherwise follow it and copy the access
    // key to whatever host the answer names.
    void redirectsAreAnswersNotFollowed() {
        // A second server plays the redirect target, so any request that follows the Location
        // header would show up in its counts.
        ScriptedHttpServer elsewhere;
        ScriptedResponse moved = ScriptedResponse::json(302, "moved");
        moved.contentType = "text/plain";
        moved.headers = {{"Location", elsewhere.baseUrl().toUtf8() + "/api/svgdata"}};
        server->respond("/api/svgdata", moved);
        moved.headers = {{"Location", elsewhere.baseUrl().toUtf8() + "/api/login"}};
        server->respond("/api/login", moved);

        // The 302 comes back as a plain response. Sign-in treats it like any other non-401/403
        // status and reports "서버 오류:" with the body.
        const ApiResponse response = awaitTask(api->fetchSvgData());
        QCOMPARE(response.statusCode, 302);
        QCOMPARE(response.body, QStringLiteral("moved"));
        ignoreLoginUrlLine();
        try {
            awaitTask(api->login(QStringLiteral("u"), QStringLiteral("p")));
            QFAIL("a redirected sign-in should have failed");
        } catch (const ApiException& e) {
            QCOMPARE(e.message(), QStringLiteral("서버 오류: moved"));
        }
        QCOMPARE(server->requestCount("/api/svgdata"), 1);
        QCOMPARE(elsewhere.requestCount("/api/svgdata"), 0);
        QCOMPARE(elsewhere.requestCount("/api/login"), 0);
    }

    // A refusal shows its fixed message whatever its body holds.
    void refusalsNeedNoReadableBody_data() {
        // Both rows pair the status with the fixed text the sign-in must show.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << 401 << "잘못된 자격 증명입니다.";
        QTest::newRow("403") << 403 << "비활성화되었거나 만료된 계정입니다.";
    }

    // The body is not valid UTF-8, so the fixed message must not depend on decoding it.
    void refusalsNeedNoReadableBody() {
        QFETCH(int, status);
        QFETCH(QString, message);
        server->respond("/api/login", ScriptedResponse::json(status, "\xff\xfe not utf-8"));
        ignoreLoginUrlLine();
        try {
            awaitTask(api->login(QStringLiteral("u"), QStringLiteral("p")));
            QFAIL("the sign-in should have been refused");
        } catch (const ApiException& e) {
            QCOMPARE(e.message(), message);
        }
    }

    // The same server names the same charset in every answer: it is reported once.
    void anUnknownCharsetIsReportedOncePerName() {
        // A lambda that captures nothing can become the QtMessageHandler function pointer, so the
        // list is reached through a static pointer rather than a capture.
        QStringList reports;
        static QStringList* sink = nullptr;
        sink = &reports;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                // Only messages in the obrix.http category are collected.
                if (QByteArray(context.category) == "obrix.http") {
                    sink->append(message);
                }
            });
        // Charset names compare without regard to case, so "X-Unknown-A" repeats the first name:
        // four answers yield two reports, and each body still reads as "[]".
        for (const QByteArray charset : {"x-unknown-a", "x-unknown-a", "X-Unknown-A", "x-unknown-b"}) {
            ScriptedResponse response = ScriptedResponse::json(200, "[]");
            response.contentType = "application/json; charset=" + charset;
            server->respond("/api/svgdata", response);
            QCOMPARE(awaitTask(api->fetchSvgData()).body, QStringLiteral("[]"));
        }
        // The previous handler is put back before the checks, so later output reaches it again.
        qInstallMessageHandler(previous);
        QCOMPARE(reports.size(), 2);
        QVERIFY(reports[0].contains(QStringLiteral("x-unknown-a")));
        QVERIFY(reports[1].contains(QStringLiteral("x-unknown-b")));
    }

    // With no charset named, the body is read as ISO-8859-1. The UTF-8 bytes C3 A9 therefore
    // become the two characters "Ã©", and a lone E9 byte becomes "é".
    void bodiesAreReadInTheirCharset_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");

        const QByteArray hangulUtf8 = QStringLiteral("[\"대길\"]").toUtf8();
        QTest::newRow("utf-8") << QByteArray("application/json; charset=utf-8") << hangulUtf8
                               << "[\"대길\"]";
        // The parameter name is matched regardless of case, and quotes around the value are
        // removed.
        QTest::newRow("quoted, upper case") << QByteArray(R"(application/json;Charset="UTF-8")")
                                            << hangulUtf8 << "[\"대길\"]";
        QTest::newRow("no charset is ISO-8859-1")
            << QByteArray("application/json") << QByteArray("[\"\xc3\xa9\"]") << "[\"Ã©\"]";
        QTest::newRow("no content type") << QByteArray() << QByteArray("[\"\xe9\"]") << "[\"é\"]";
        QTest::newRow("latin1 named") << QByteArray("text/plain; charset=iso-8859-1")
                                      << QByteArray("caf\xe9") << "café";
    }

    void bodiesAreReadInTheirCharset() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        ScriptedResponse response = ScriptedResponse::json(200, body);
        response.contentType = contentType;
        server->respond("/api/svgdata", response);
        QTEST(awaitTask(api->fetchSvgData()).body, "text");
    }

    // Unlike a refusal, a 200 body that does not decode throws BodyDecodeError instead of showing
    // replacement characters.
    void aBodyInvalidInItsCharsetFails() {
        server->respond("/api/svgdata", ScriptedResponse::json(200, "[\"\xff\xfe\"]"));
        QVERIFY_THROWS_EXCEPTION(BodyDecodeError, awaitTask(api->fetchSvgData()));
    }

    // Sign-out only clears the token, in memory and in the keyring; it sends nothing to
    // /api/logout.
    void logoutForgetsAndRemovesTheToken() {
        server->respond("/api/login", ScriptedResponse::json(200, R"({"token":"t2"})"));
        ignoreLoginUrlLine();
        QTest::ignoreMessage(QtInfoMsg, "[API] 토큰을 저장했습니다");
        awaitTask(api->login(QStringLiteral("u"), QStringLiteral("password")));
        QCOMPARE(storedToken(), QStringLiteral("t2"));

        // The log line ends in a timestamp whose fraction has either three or six digits.
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(R"(^\[LOGOUT\] ApiService\.logout\(\) 호출됨 - )"
                                                R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"));
        QTest::ignoreMessage(QtInfoMsg, "[API] 저장된 토큰을 삭제했습니다");
        awaitTask(api->logout());
        QCOMPARE(api->token(), std::nullopt);
        QCOMPARE(storedToken(), QStringLiteral("<none>"));
        QCOMPARE(server->requestCount("/api/logout"), 0);
    }

    // Sign-out fails, and keeps the token, while the storage refuses to remove a token it may
    // hold; a storage that could never be reached holds none, and sign-out goes ahead.
    void signOutFailsWhileTheTokenMayStayStored_data() {
        // `kept` is the token expected to survive the refused removal. It goes unused when the
        // storage is never reachable.
        QTest::addColumn<bool>("storedEarlier");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("kept");
        QTest::newRow("stored by this sign-in") << false << true << "t4";
        QTest::newRow("found stored at start-up") << true << true << "earlier";
        QTest::newRow("storage never reachable") << false << false << "";
    }

    void signOutFailsWhileTheTokenMayStayStored() {
        QFETCH(bool, storedEarlier);
        QFETCH(bool, reachable);
        QFETCH(QString, kept);
        if (storedEarlier) {
            // This writes the token straight to the keyring, so the service finds it when
            // getInstance loads.
            awaitTask(KeychainCredentialStore().write(QStringLiteral("jwt_token"),
                                                      QStringLiteral("earlier")));
        }
        // The switchable store passes reads and writes through to the keyring, as the
        // storedToken() checks below rely on, until it is told to refuse.
        const auto store = std::make_shared<SwitchableCredentialStore>();
        if (!reachable) {
            store->refuseEverything();
        }
        // The factory captures by reference, so it must run while `store` and `server` are alive,
        // which getInstance does just below.
        ApiService::setInstanceFactory([&] {
            return std::make_unique<ApiService>(
                ApiService::Endpoints{server->baseUrl(), server->baseUrl(), kKey}, store);
        });
        ConsoleCapture console;
        ApiService* service = awaitTask(ApiService::getInstance());
        if (!storedEarlier) {
            server->respond("/api/login", ScriptedResponse::json(200, R"({"token":"t4"})"));
            awaitTask(service->login(QStringLiteral("u"), QStringLiteral("password")));
        }
        store->refuseRemove = true;
        // Clearing the capture keeps only the lines from sign-out.
        console.clear();

        if (reachable) {
            // With a reachable store refusing removal, sign-out throws SignOutError and keeps the
            // token both in the service and in the keyring.
            QVERIFY_THROWS_EXCEPTION(SignOutError, awaitTask(service->logout()));
            QCOMPARE(service->token(), std::optional<QString>(kept));
            QCOMPARE(storedToken(), kept);
            // Once the storage lets go of the token, the next sign-out goes through.
            store->refuseRemove = false;
            awaitTask(service->logout());
        } else {
            awaitTask(service->logout());
        }
        // In every row the token ends up gone. The failure line appears exactly once: from the
        // refused sign-out in reachable rows, or from the sign-out that goes ahead in the
        // unreachable row.
        QCOMPARE(service->token(), std::nullopt);
        QCOMPARE(storedToken(), QStringLiteral("<none>"));
        QCOMPARE(console.startingWith(QStringLiteral("[API] 저장된 토큰을 삭제하지 못했습니다: ")),
                 QStringList{"[API] 저장된 토큰을 삭제하지 못했습니다: credential storage remove "
                             "failed: refused by the test"});
    }

    // The data URL and key are left empty because only the stored token matters here.
    void getInstanceIsSharedAndLoadsTheStoredToken() {
        awaitTask(KeychainCredentialStore().write(QStringLiteral("jwt_token"), QStringLiteral("kept")));
        ApiService::setInstanceFactory([this] {
            return std::make_unique<ApiService>(ApiService::Endpoints{server->baseUrl(), {}, {}},
                                                std::make_shared<KeychainCredentialStore>());
        });
        QTest::ignoreMessage(QtInfoMsg, "[API] 저장된 토큰을 불러왔습니다");
        // The second call returns the same instance, and the stored-token line is expected once,
        // from the first load.
        ApiService* first = awaitTask(ApiService::getInstance());
        ApiService* second = awaitTask(ApiService::getInstance());
        QCOMPARE(first, second);
        QCOMPARE(first->token(), std::optional<QString>(QStringLiteral("kept")));
        ApiService::resetInstance();
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widgets are involved.
QTEST_GUILESS_MAIN(TestApiService)
#include "test_api_service.moc"
