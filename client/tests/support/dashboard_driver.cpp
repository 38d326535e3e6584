/*
 * Drives a signed-in client. The constructor scripts the sign-in answer, lets the test adjust the
 * fixture, starts the app and signs in through the login form. It then waits for both the
 * dashboard and the holder's start-up reset line. poll feeds one scripted answer and waits for the
 * holder's fetch to end.
 */
#include "dashboard_driver.h"

#include <QLabel>
#include <QTest>

#include "await_task.h"
#include "console_capture.h"
#include "providers/svg_data_provider.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "setup_failure.h"

DashboardDriver::DashboardDriver(const std::function<void(AppFixture&)>& prepare) {
    // Scripted before prepare so that prepare can replace it, since a later answer for a path
    // replaces an earlier one.
    fixture.server.respond("/api/login", ScriptedResponse::json(200, R"({"token":"t"})"));
    if (prepare) {
        prepare(fixture);
    }
    MyApp& app = fixture.start();
    auto* login = qobject_cast<LoginScreen*>(app.navigator().top());
    login->idField()->setText(QStringLiteral("user"));
    login->passwordField()->setText(QStringLiteral("secret1"));
    // The holder is made with the dashboard; its start-up reset reaches the keyring and would
    // wipe a poll that ended before it, so the tests begin once it has ended.
    ConsoleCapture console;
    // The capture is made before the click so the reset line cannot be missed.
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return qobject_cast<DashboardScreen*>(app.navigator().top()); },
                         10'000)) {
        FAIL_SETUP(QStringLiteral("the dashboard did not open within 10 s of signing in"));
    }
    screen = qobject_cast<DashboardScreen*>(app.navigator().top());
    holder = app.gameDataIfCreated();
    if (!QTest::qWaitFor(
            [&] {
                return console.contains(
                    QStringLiteral("All data cleared: cache and memory initialized"));
            },
            10'000)) {
        FAIL_SETUP(QStringLiteral("the holder's start-up reset did not end within 10 s"));
    }
}

void DashboardDriver::poll(const QByteArray& marks, const QByteArray& predictions) {
    fixture.server.respond("/api/svgdata", ScriptedResponse::json(200, marks));
    // Without predictions, the earlier prediction answer, if any, stays in place.
    if (!predictions.isEmpty()) {
        fixture.server.respond("/api/predict", ScriptedResponse::json(200, predictions));
    }
    awaitTask(holder->fetchSvgData());
}

QString DashboardDriver::text(const char* name) const {
    auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
    // A missing label gives a note naming it, so a failed comparison shows which one.
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

bool DashboardDriver::shown(const char* name) const {
    auto* widget = screen->findChild<QWidget*>(QString::fromLatin1(name));
    return widget && widget->isVisibleTo(screen);
}
