/*
 * Sets up the whole client for a test. The constructor installs a factory so each server client
 * the app asks for targets the loopback server and shares the fixture's credential storage. start
 * builds, shows and waits for the app, and the destructor tears it down.
 */
#include "app_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include "screens/login_screen.h"
#include "services/api_service.h"
#include "setup_failure.h"

AppFixture::AppFixture() {
    ApiService::resetInstance();
    ApiService::setInstanceFactory([this] {
        return std::make_unique<ApiService>(
            ApiService::Endpoints{server.baseUrl(), server.baseUrl(),
                                  QStringLiteral("app_fixture_key_0123456")},
            credentials);
    });
    server.respond("/api/telegram-id", ScriptedResponse::json(200, R"({"telegram_id":"obrix_help"})"));
    server.respond("/api/svgdata", ScriptedResponse::json(200, "[]"));
}

AppFixture::~AppFixture() {
    // The app is destroyed before the server client instance is reset.
    app_.reset();
    ApiService::resetInstance();
}

MyApp& AppFixture::start(std::chrono::milliseconds pollPeriod) {
    const QString settingsPath = folder.filePath(QStringLiteral("obrix-client.conf"));
    app_ = std::make_unique<MyApp>(MyApp::Platform{
        .credentials = credentials,
        .openPreferences =
            [settingsPath] {
                // Each call opens a fresh QSettings on the same INI file in the temporary folder.
                return std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
            },
        .connectivity = connectivity,
        .links = links,
        .telegramLinkPrefix = QStringLiteral("https://t.me/"),
        .pollPeriod = pollPeriod,
    });
    app_->show();
    auto* login = qobject_cast<LoginScreen*>(app_->navigator().top());
    if (!login) {
        FAIL_SETUP(QStringLiteral("the first screen is not the login screen"));
    }
    if (!QTest::qWaitFor([login] { return login->isApiServiceReady(); }, 10'000)) {
        FAIL_SETUP(QStringLiteral("the login screen did not get its server client within 10 s"));
    }
    return *app_;
}
