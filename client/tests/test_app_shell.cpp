// The root of the client: start-up registrations, the themes and their holder, the lazily
// created game-data holder that outlives sign-out, and the way back to the login screen.
#include <QtTest>

#include "app/platform_services.h"
#include "app_fixture.h"
#include "console_capture.h"
#include "providers/svg_data_provider.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "theme/theme_provider.h"

using namespace std::chrono_literals;

namespace {

void signIn(MyApp& app) {
    auto* login = qobject_cast<LoginScreen*>(app.navigator().top());
    QVERIFY(login);
    QTRY_VERIFY(login->isApiServiceReady());
    login->idField()->setText(QStringLiteral("user"));
    login->passwordField()->setText(QStringLiteral("secret1"));
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<DashboardScreen*>(app.navigator().top()));
}

}  // namespace

class TestAppShell : public QObject {
    Q_OBJECT

private slots:
    void aFailingRegistrationIsReportedAndTheNextOneStillRuns() {
        QStringList ran;
        ConsoleCapture console;
        registerPlatformServices({
            {QStringLiteral("first_service"), [&] { ran << "first"; }},
            {QStringLiteral("broken_service"), [] { throw std::runtime_error("no backend"); }},
            {QStringLiteral("last_service"), [&] { ran << "last"; }},
        });
        QCOMPARE(ran, (QStringList{"first", "last"}));
        QCOMPARE(
            console.lines(),
            QStringList{"`broken_service` threw an error: no backend. The app may not function as "
                        "expected until you remove this plugin from the client's CMakeLists.txt."});
    }

    void themesToggleAndAreBuiltOnce() {
        ThemeProvider provider;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        QVERIFY(!provider.isDarkMode());
        QCOMPARE(&provider.themeData(), &lightTheme());

        provider.toggleTheme();
        QVERIFY(provider.isDarkMode());
        QCOMPARE(&provider.themeData(), &darkTheme());
        QCOMPARE(changed.count(), 1);

        provider.toggleTheme();
        QCOMPARE(&provider.themeData(), &lightTheme());
        QCOMPARE(changed.count(), 2);
    }

    void theThemeChangeIsAnimatedWithoutRebuildingScreensOrHolders() {
        AppFixture fixture;
        MyApp& app = fixture.start();
        QWidget* screen = app.navigator().top();
        QVERIFY(!app.theme().current().isDark);

        // Part-way through the change the look is a blend of the two, then it settles on the
        // dark theme; an instant switch would show only the two settled looks.
        QList<QColor> backgrounds;
        QObject listening;
        connect(&app.theme(), &AnimatedTheme::changed, &listening,
                [&] { backgrounds.append(app.theme().current().background); });
        app.themeProvider().toggleTheme();
        QTRY_COMPARE(app.theme().current().background, darkTheme().background);
        QVERIFY2(std::any_of(backgrounds.begin(), backgrounds.end(),
                             [](const QColor& c) {
                                 return c != lightTheme().background && c != darkTheme().background;
                             }),
                 qPrintable(QDebug::toString(backgrounds)));
        QVERIFY(app.theme().current().isDark);
        QCOMPARE(app.navigator().top(), screen);
        QVERIFY(app.gameDataIfCreated() == nullptr);
    }

    void theHolderIsMadeOnceAndOutlivesSignOut() {
        AppFixture fixture;
        fixture.server.respond("/api/login", ScriptedResponse::json(200, R"({"token":"t"})"));
        fixture.server.respond(
            "/api/svgdata",
            ScriptedResponse::json(200, marksJson(QStringLiteral("shoe1"), QStringLiteral("PBP"))));
        MyApp& app = fixture.start(40ms);
        signIn(app);
        SvgDataProvider* holder = app.gameDataIfCreated();
        QVERIFY(holder);
        QTRY_COMPARE(holder->results().size(), 3);

        // A refusal of the data server clears the data and brings back the login screen.
        fixture.server.respond("/api/svgdata", ScriptedResponse::json(401, "{}"));
        QTRY_VERIFY(qobject_cast<LoginScreen*>(app.navigator().top()));
        QCOMPARE(app.navigator().depth(), 1);
        QVERIFY(holder->results().isEmpty());

        // Further refusals while the login screen is the only one do not stack another, and the
        // poll goes on.
        QPointer<QWidget> login = app.navigator().top();
        const int polled = fixture.server.requestCount("/api/svgdata");
        QTRY_VERIFY(fixture.server.requestCount("/api/svgdata") >= polled + 3);
        QCOMPARE(app.navigator().top(), login.data());
        QCOMPARE(app.navigator().depth(), 1);

        // The next sign-in finds the same holder with whatever it holds by then.
        fixture.server.respond(
            "/api/svgdata",
            ScriptedResponse::json(200, marksJson(QStringLiteral("shoe2"), QStringLiteral("BB"))));
        QTRY_COMPARE(holder->results().size(), 2);
        signIn(app);
        QCOMPARE(app.gameDataIfCreated(), holder);
        QCOMPARE(holder->results().size(), 2);
    }
};

QTEST_MAIN(TestAppShell)
#include "test_app_shell.moc"
