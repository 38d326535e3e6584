// A signed-in client whose dashboard is fed poll by poll from a scripted server, for the tests
// that look at the dashboard as a user would.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "app_fixture.h"

class DashboardScreen;
class SvgDataProvider;

class DashboardDriver {
public:
    // Signs in through the login form and waits for the holder's start-up reset to end;
    // `prepare` may change the fixture before the client starts.
    explicit DashboardDriver(const std::function<void(AppFixture&)>& prepare = {});

    // One poll that answers `marks` (and `predictions`, when given).
    void poll(const QByteArray& marks, const QByteArray& predictions = QByteArray());

    // The text of the label named `name`, or a note that there is none.
    QString text(const char* name) const;
    // Whether the widget named `name` shows when the dashboard does.
    bool shown(const char* name) const;

    AppFixture fixture;
    DashboardScreen* screen = nullptr;
    SvgDataProvider* holder = nullptr;
};
