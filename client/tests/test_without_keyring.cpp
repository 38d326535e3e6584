// The client on a machine without a Secret Service (the session bus address leads nowhere):
// each keyring failure is one console line, and sign-in, sign-out and the reset carry on.
#include <QtTest>

#include "await_task.h"
#include "console_capture.h"
#include "platform/keychain_credential_store.h"
#include "provider_fixture.h"
#include "scripted_http_server.h"
#include "services/api_service.h"

using namespace std::chrono_literals;

namespace {

// Key given as the third endpoint field of every service built in this file.
const QString kKey = QStringLiteral("test_key_for_loopback_01");

// Both base URLs point at the scripted server, and the store is the keychain-backed one, so every
// token read, write and remove reaches the unreachable Secret Service and fails.
std::unique_ptr<ApiService> makeApi(const ScriptedHttpServer& server) {
    return std::make_unique<ApiService>(
        ApiService::Endpoints{server.baseUrl(), server.baseUrl(), kKey},
        std::make_shared<KeychainCredentialStore>());
}

}  // namespace

class TestWithoutKeyring : public QObject {
    Q_OBJECT

private slots:
    // Every expected failure line depends on the bus being unreachable, so the whole case stops
    // here when the variable does not say so.
    void initTestCase() {
        QVERIFY2(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(u"nonexistent"),
                 "run this test with DBUS_SESSION_BUS_ADDRESS pointing nowhere (see faults.cmake)");
    }

    void theStoredTokenCannotBeLoaded() {
        ScriptedHttpServer server;
        // The factory must be installed before getInstance so the singleton is built against this
        // server; resetInstance at the end drops it so no later case reuses it.
        ApiService::setInstanceFactory([&] { return makeApi(server); });
        ConsoleCapture console;
        ApiService* api = awaitTask(ApiService::getInstance());

        // Building the instance tries once to load a stored token; exactly one line shows that
        // failure is logged once and nothing else is printed.
        QCOMPARE(console.lines().size(), 1);
        QVERIFY2(console.lines()[0].startsWith(QStringLiteral(
                     "[API] 저장된 토큰을 불러오지 못했습니다: credential storage read failed: ")),
                 qPrintable(console.lines()[0]));
        QCOMPARE(api->token(), std::nullopt);
        ApiService::resetInstance();
    }

    void signInKeepsTheTokenInMemoryAndSignOutForgetsIt() {
        ScriptedHttpServer server;
        server.respond("/api/login",
                       ScriptedResponse::json(200, R"({"status":"success","token":"tok.en.9"})"));
        const auto api = makeApi(server);

        ConsoleCapture console;
        const LoginResult result =
            awaitTask(api->login(QStringLiteral("demo"), QStringLiteral("pw")));
        QCOMPARE(result.status, QStringLiteral("success"));
        QCOMPARE(result.token, QStringLiteral("tok.en.9"));
        QCOMPARE(api->token(), std::optional<QString>(QStringLiteral("tok.en.9")));
        // Two lines only: the request URL and the failed write, while the token stays usable in
        // memory.
        QCOMPARE(console.lines().size(), 2);
        QCOMPARE(console.lines()[0], QStringLiteral("[API] 로그인 요청 URL: ") + server.baseUrl() +
                                         QStringLiteral("/api/login"));
        QVERIFY2(console.lines()[1].startsWith(
                     QStringLiteral("[API] 토큰을 저장하지 못했습니다 (메모리에만 보관): "
                                    "credential storage write failed: ")),
                 qPrintable(console.lines()[1]));
        // The token value must appear in no console line, the write-failure message included.
        QVERIFY(!console.lines().join(QLatin1Char('\n')).contains(u"tok.en.9"));

        // Cleared so that sign-out's lines are counted on their own.
        console.clear();
        awaitTask(api->logout());
        QCOMPARE(api->token(), std::nullopt);
        // Sign-out logs its call and then the failed remove, and the in-memory token is gone all
        // the same.
        QCOMPARE(console.lines().size(), 2);
        QVERIFY(console.lines()[0].startsWith(
            QStringLiteral("[LOGOUT] ApiService.logout() 호출됨 - ")));
        QVERIFY2(
            console.lines()[1].startsWith(QStringLiteral(
                "[API] 저장된 토큰을 삭제하지 못했습니다: credential storage remove failed: ")),
            qPrintable(console.lines()[1]));
    }

    // The reset cannot remove a stored token, but it still clears the shoe and the store.
    void theResetStillClearsTheShoe() {
        ProviderFixture fixture;
        ConsoleCapture console;
        auto provider = fixture.makeProvider();
        // QTRY_VERIFY polls because the provider's starting reset may not have finished when
        // makeProvider returns; the first of its two lines is the failed token removal.
        QTRY_VERIFY(
            console.contains(QStringLiteral("All data cleared: cache and memory initialized")));
        QCOMPARE(console.lines().size(), 2);
        QVERIFY2(console.lines()[0].startsWith(
                     QStringLiteral("[API] 저장된 토큰을 삭제하지 못했습니다: ")),
                 qPrintable(console.lines()[0]));

        // Twelve alternating hands fill the provider so the later reset has data to clear.
        fixture.serveMarks(marksJson(QStringLiteral("shoe1"), QStringLiteral("PBPBPBPBPBPB")));
        fixture.servePredictions(predictionsJson({QStringLiteral("연승법")}));
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 12);

        // From here every svgdata request answers 401, and this one fetch is enough to reach the
        // reset.
        fixture.server.respond("/api/svgdata", ScriptedResponse::json(401, "{}"));
        console.clear();
        awaitTask(provider->fetchSvgData());
        // Five lines come out, and only the last three are checked: the failed removal, then the
        // cleared line, then the session-expired line.
        QCOMPARE(console.lines().size(), 5);
        QVERIFY(console.lines()[2].startsWith(
            QStringLiteral("[API] 저장된 토큰을 삭제하지 못했습니다: ")));
        QCOMPARE(console.lines()[3],
                 QStringLiteral("All data cleared: cache and memory initialized"));
        QCOMPARE(console.lines()[4],
                 QStringLiteral("Session expired: Max API failures reached, redirecting to login"));
        QVERIFY(provider->results().isEmpty());
        QVERIFY(provider->predictions().isEmpty());
        // The settings store is emptied as well, and exactly one redirect to login is recorded.
        QVERIFY(fixture.settings().allKeys().isEmpty());
        QCOMPARE(fixture.navigations, 1);

        // The poll goes on and takes up the next shoe.
        fixture.serveMarks(marksJson(QStringLiteral("shoe2"), QStringLiteral("BB")));
        // The next fetch loads the new shoe's two hands, so the failed removal does not stop the
        // poll.
        awaitTask(provider->fetchSvgData());
        QCOMPARE(provider->results().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestWithoutKeyring)
#include "test_without_keyring.moc"
