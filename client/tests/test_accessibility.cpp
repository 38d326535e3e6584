// The client by keyboard alone and through QAccessible, as a screen reader reads it: the order
// and names of every stop the Tab key reaches on both screens, the keys of the rows, the switch,
// the chart tabs and the boards, the focus ring, and the text alternatives of the painted parts
// as the shoe goes on.
#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "app_fixture.h"
#include "await_task.h"
#include "dashboard_driver.h"
#include "platform/keychain_credential_store.h"
#include "providers/svg_data_provider.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "screens/recommendation_panel.h"
#include "screens/strategy_panel.h"
#include "theme/contrast.h"
#include "theme/theme.h"
#include "widgets/big_road.h"
#include "widgets/charts_section.h"
#include "widgets/road_strip.h"
#include "widgets/roads_card.h"
#include "widgets/toggle_switch.h"

namespace {

// The six strategy names the prediction answers list; the dashboard's Tab round, its row count and
// the reversed order in the poll test are all checked against this list's order and size.
const QStringList kSixStrategies{QStringLiteral("연승법"),     QStringLiteral("퐁당법"),
                                 QStringLiteral("빈도법"),     QStringLiteral("패턴법"),
                                 QStringLiteral("마르코프법"), QStringLiteral("배가법")};

// One stop of the Tab round as a screen reader sees it: the accessible name and role, compared as
// text after describe().
struct Stop {
    QString name;
    QAccessible::Role role;
};

// Name and role become one string, so compareStops can compare whole lists with QCOMPARE and a
// mismatch prints both the name and the role in hex.
QString describe(const Stop& stop) {
    return QStringLiteral("%1 (role 0x%2)").arg(stop.name).arg(int(stop.role), 0, 16);
}

// The interface Qt's accessibility framework gives for the object; the tests read names, roles,
// states and descriptions through it as an assistive tool would.
QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// A null widget, or one with no accessible interface, becomes a placeholder stop, so a round where
// nothing has the focus shows up as a readable mismatch instead of a crash.
Stop stopOf(QWidget* widget) {
    QAccessibleInterface* face = widget ? accessible(widget) : nullptr;
    return face ? Stop{face->text(QAccessible::Name), face->role()}
                : Stop{QStringLiteral("<nothing focused>"), QAccessible::NoRole};
}

// Key clicks go to the focus widget, which only receives them once the window is active; waiting
// for activation keeps the later presses from being lost.
void activate(QWidget& window) {
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Presses `key` on whatever has the focus, as the keyboard does.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The key goes to the current focus widget rather than a chosen one, so each press follows the
    // real focus chain.
    QWidget* target = QApplication::focusWidget();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, key, modifiers);
}

// The stops Tab reaches from `first` until it comes back to it (at most `limit`).
QList<QWidget*> tabRound(QWidget* first, int limit = 30) {
    // The first stop is whatever took the focus, which can be a focus proxy rather than `first`
    // itself; the loop ends when Tab returns to that widget.
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> stops{QApplication::focusWidget()};
    // `limit` bounds the walk if the chain never closes: with the default 30, a chain of 40 stops
    // returns 31 widgets, the first plus one for each press.
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == stops.first()) {
            break;
        }
        stops << QApplication::focusWidget();
    }
    return stops;
}

// Both lists become strings, so a failure prints every seen and wanted stop side by side; a
// different count or order fails just as a wrong name does.
void compareStops(const QList<QWidget*>& widgets, const QList<Stop>& expected) {
    QStringList seen;
    QStringList wanted;
    for (QWidget* widget : widgets) {
        seen << describe(stopOf(widget));
    }
    for (const Stop& stop : expected) {
        wanted << describe(stop);
    }
    QCOMPARE(seen, wanted);
}

// A dashboard with six strategies, the charts and both boards shown.
void fillDashboard(DashboardDriver& d,
                   const QString& hands = QStringLiteral("BBPPBPPBBBPBPTBBPB")) {
    // One poll with the hands of shoe "s" and predictions for the six strategies, then the window
    // is activated so that later key presses reach it.
    d.poll(marksJson(QStringLiteral("s"), hands), predictionsJson(kSixStrategies));
    activate(*d.screen->window());
    // New rows are shown, and laid out at their whole height, once the event loop turns.
    QVERIFY(QTest::qWaitFor([&] {
        const QList<StrategyRow*> rows = d.screen->strategyPanel()->rows();
        // All six rows must exist and the last one must be visible at its full size hint, so tests
        // that Tab through the rows or grab pixels start from the settled layout.
        return rows.size() == kSixStrategies.size() && rows.last()->isVisible() &&
               rows.last()->height() == rows.last()->sizeHint().height();
    }));
}

// Looked up by object name anywhere under the window; callers treat a null result as no ring.
QWidget* focusRing(QWidget& window) {
    return window.findChild<QWidget*>(QStringLiteral("focusRing"));
}

// Whether the window shows a ring in `colour` along the top edge of the ring widget, standing
// out at least 3:1 from the pixel just outside it.
bool ringShows(QWidget& window, const QColor& colour, QString* why) {
    // The ring must exist and be visible; otherwise `why` says so and no pixels are read.
    QWidget* ring = focusRing(window);
    if (!ring || !ring->isVisible()) {
        *why = QStringLiteral("no ring is shown");
        return false;
    }
    // Samples the window grab at the middle of the ring's top edge and at the pixel one row above
    // it.
    const QImage shot = window.grab().toImage();
    const QRect drawn = ring->geometry();
    const QPoint edge(drawn.center().x(), drawn.top());
    const QColor onRing = shot.pixelColor(edge);
    const QColor outside = shot.pixelColor(edge - QPoint(0, 1));
    // `why` is filled on both outcomes, so a failing QTRY_VERIFY2 reports the colours and contrast
    // it saw.
    const double ratio = contrastRatio(onRing, outside);
    *why = QStringLiteral("ring pixel %1 (wanted %2), outside %3, contrast %4")
               .arg(onRing.name(), colour.name(), outside.name())
               .arg(ratio, 0, 'f', 2);
    // Both must hold: the edge pixel is exactly the wanted colour and it differs from its
    // surroundings by a contrast ratio of at least 3.0.
    return onRing == colour && ratio >= 3.0;
}

// Toggles only when the mode differs, so asking for the current mode changes nothing; QTRY_COMPARE
// then waits until the applied theme's background matches the wanted palette.
void settleTheme(MyApp& app, bool dark) {
    if (app.themeProvider().isDarkMode() != dark) {
        app.themeProvider().toggleTheme();
    }
    const QColor background = (dark ? darkTheme() : lightTheme()).background;
    QTRY_COMPARE(app.theme().current().background, background);
}

}  // namespace

// Each test builds its own AppFixture or DashboardDriver; init() runs before each one.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    // Removes any stored jwt_token from the real keyring before every test, so a token left by an
    // earlier test cannot carry into this one.
    void init() { awaitTask(KeychainCredentialStore().remove(QStringLiteral("jwt_token"))); }

    // The login form's full Tab round, by name and role, then the same round walked backwards with
    // Shift+Tab.
    void theLoginFormInTabOrder() {
        AppFixture fixture;
        MyApp& app = fixture.start();
        auto* login = qobject_cast<LoginScreen*>(app.navigator().top());
        QTRY_VERIFY(login->supportButton()->isEnabled());
        activate(app.window());

        const QList<Stop> form{
            {QStringLiteral("아이디 또는 전화번호"), QAccessible::EditableText},
            {QStringLiteral("비밀번호"), QAccessible::EditableText},
            {QStringLiteral("비밀번호 표시"), QAccessible::Button},
            {QStringLiteral("로그인"), QAccessible::Button},
            {QStringLiteral("고객센터 문의"), QAccessible::Button},
        };
        // Starting at the ID field, the five stops must come in form order and Tab must close the
        // loop after the support button.
        const QList<QWidget*> round = tabRound(login->idField());
        compareStops(round, form);

        // Shift+Tab walks the same round backwards.
        QList<QWidget*> reversed = round.mid(1);
        // Backwards from the first stop, Shift+Tab reaches the last stop first: for a round A B C
        // D E the walk must give E D C B, four presses for five stops.
        std::reverse(reversed.begin(), reversed.end());
        QList<QWidget*> walkedBack;
        round.first()->setFocus(Qt::TabFocusReason);
        for (int i = 1; i < round.size(); ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            walkedBack << QApplication::focusWidget();
        }
        QCOMPARE(walkedBack, reversed);
    }

    // Every control the tree lists under the form is named; the fields' icons are unnamed
    // images, passed over like decoration, not buttons without a name.
    void theLoginFormHasNoUnnamedControl() {
        AppFixture fixture;
        MyApp& app = fixture.start();
        auto* login = qobject_cast<LoginScreen*>(app.navigator().top());
        QTRY_VERIFY(login->supportButton()->isEnabled());

        QStringList unnamed;
        int decorations = 0;
        // Walks the whole accessibility tree under the login screen with an explicit stack; each
        // node's children are pushed before the node itself is checked.
        QList<QAccessibleInterface*> pending{accessible(login)};
        while (!pending.isEmpty()) {
            QAccessibleInterface* node = pending.takeLast();
            for (int i = 0; i < node->childCount(); ++i) {
                pending << node->child(i);
            }
            const QAccessible::Role role = node->role();
            // A node counts as a control if it is a button, an editable field or anything
            // focusable; each such node without a name is listed with its class and role.
            const bool control = role == QAccessible::Button || role == QAccessible::EditableText ||
                                 node->state().focusable;
            if (control && node->text(QAccessible::Name).isEmpty()) {
                unnamed << QStringLiteral("%1 (role 0x%2)")
                               .arg(QString::fromLatin1(node->object()->metaObject()->className()))
                               .arg(int(role), 0, 16);
            }
            // Unnamed graphics are counted, not flagged; the count must be exactly two, so a third
            // unnamed image or a lost one both fail.
            if (role == QAccessible::Graphic && node->text(QAccessible::Name).isEmpty()) {
                ++decorations;
            }
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
        QCOMPARE(decorations, 2);  // the person and the lock
    }

    // Reaches the eye button by Tab from the password field, then checks that Space flips the echo
    // mode and that the accessible name changes with it.
    void theEyeButtonShowsThePasswordAndSaysSo() {
        AppFixture fixture;
        MyApp& app = fixture.start();
        auto* login = qobject_cast<LoginScreen*>(app.navigator().top());
        activate(app.window());
        login->passwordField()->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Tab);
        QWidget* eye = QApplication::focusWidget();
        QCOMPARE(stopOf(eye).name, QStringLiteral("비밀번호 표시"));
        press(Qt::Key_Space);
        QCOMPARE(login->passwordField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(stopOf(eye).name, QStringLiteral("비밀번호 숨기기"));
        press(Qt::Key_Space);
        QCOMPARE(login->passwordField()->echoMode(), QLineEdit::Password);
    }

    void theButtonsAnswerEnterAndSpace_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // Runs once per key in the data table; the same key must sign in from the login button and
    // sign out from the reset button.
    void theButtonsAnswerEnterAndSpace() {
        QFETCH(int, key);
        AppFixture fixture;
        // The scripted server answers the login with a token, so pressing the button leads to the
        // dashboard.
        fixture.server.respond("/api/login", ScriptedResponse::json(200, R"({"token":"t"})"));
        MyApp& app = fixture.start();
        auto* login = qobject_cast<LoginScreen*>(app.navigator().top());
        activate(app.window());
        // Typed, then Tab past the show/hide button to "로그인".
        QTest::keyClicks(login->idField(), QStringLiteral("user"));
        login->passwordField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(login->passwordField(), QStringLiteral("secret1"));
        // Two Tabs from the password field: the first lands on the show/hide button, the second on
        // the login button, matching the round in theLoginFormInTabOrder.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), login->loginButton());
        press(static_cast<Qt::Key>(key));
        QTRY_VERIFY(qobject_cast<DashboardScreen*>(app.navigator().top()));

        // The sign-out too.
        auto* dashboard = qobject_cast<DashboardScreen*>(app.navigator().top());
        // The reset button is focused and pressed only once the dashboard reports its API service
        // ready.
        QTRY_VERIFY(dashboard->isApiServiceReady());
        dashboard->resetButton()->setFocus(Qt::TabFocusReason);
        press(static_cast<Qt::Key>(key));
        QTRY_VERIFY(qobject_cast<LoginScreen*>(app.navigator().top()));
    }

    // The dashboard round from the theme switch: the switch, the chart tab bar, the six rows, both
    // boards and the reset button, eleven stops in all.
    void theDashboardInTabOrder() {
        DashboardDriver d;
        fillDashboard(d);
        QTRY_VERIFY(d.screen->roadsCard()->isVisible());

        QList<Stop> dashboard{{QStringLiteral("주간 모드"), QAccessible::CheckBox},
                              {QStringLiteral("게임흐름"), QAccessible::PageTabList}};
        for (const QString& strategy : kSixStrategies) {
            // Each row is named by strategy, side and percentage; the comparison pins that format
            // for every row.
            dashboard << Stop{strategy + QStringLiteral(", Player, 0%"), QAccessible::Button};
        }
        dashboard << Stop{QStringLiteral("대길표"), QAccessible::Graphic}
                  << Stop{QStringLiteral("육매와 중국점"), QAccessible::Graphic}
                  << Stop{QStringLiteral("세션 초기화"), QAccessible::Button};
        compareStops(tabRound(d.screen->themeSwitch()), dashboard);
    }

    void aRowOpensAndClosesByKeyboard() {
        DashboardDriver d;
        fillDashboard(d);
        const QList<StrategyRow*> rows = d.screen->strategyPanel()->rows();
        d.screen->themeSwitch()->setFocus(Qt::TabFocusReason);
        // Two Tabs from the switch: past the chart tab bar onto the first row.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rows[0]);
        QAccessibleInterface* row = accessible(rows[0]);
        QVERIFY(row->state().expandable);
        QVERIFY(!row->state().expanded);

        // Space opens it with the click's animation: the record area grows from nothing.
        QWidget* recordArea = rows[0]->strip()->parentWidget();
        press(Qt::Key_Space);
        QVERIFY(rows[0]->isOpen());
        QVERIFY(row->state().expanded);
        // Right after Space the area's maximum height is still below its size hint, so the opening
        // is animated; it ends unlimited at QWIDGETSIZE_MAX.
        QVERIFY(recordArea->maximumHeight() < recordArea->sizeHint().height());
        QTRY_COMPARE(recordArea->maximumHeight(), QWIDGETSIZE_MAX);
        QCOMPARE(row->text(QAccessible::Description),
                 QStringLiteral("이 전략에 대한 예측 이력이 아직 없습니다."));

        // Enter closes it again; the focus stays on the row.
        press(Qt::Key_Return);
        QVERIFY(!rows[0]->isOpen());
        QVERIFY(!row->state().expanded);
        QVERIFY(row->state().collapsed);
        QCOMPARE(QApplication::focusWidget(), rows[0]);

        // Up and Down move between the rows and stop at the ends.
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), rows[1]);
        // Two Ups from the second row: the first reaches the first row, the second must leave the
        // focus there.
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), rows[0]);
        // Eight Down presses for six rows: the focus must stop on the last row rather than wrap or
        // leave the list.
        for (int i = 0; i < rows.size() + 2; ++i) {
            press(Qt::Key_Down);
        }
        QCOMPARE(QApplication::focusWidget(), rows.last());
    }

    void theFocusedRowKeepsTheFocusAcrossPolls() {
        DashboardDriver d;
        fillDashboard(d);
        StrategyRow* focused = d.screen->strategyPanel()->rows()[2];
        focused->setFocus(Qt::TabFocusReason);

        // A new hand, and the prediction server now lists the strategies the other way round.
        QStringList reversed = kSixStrategies;
        // Reversing six names moves the row at index 2 (빈도법) to index 3, since a reversed index is
        // 5 minus the old one.
        std::reverse(reversed.begin(), reversed.end());
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("BBPPBPPBBBPBPTBBPBB")),
               predictionsJson(reversed, 0.3));
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(d.screen->strategyPanel()->rows().indexOf(focused), 3);
        // The same object is still focused and its name reflects the new poll, so the row was
        // updated rather than replaced.
        QCOMPARE(stopOf(focused).name, QStringLiteral("빈도법, Banker, 0%"));
        // The round follows the new order.
        QList<QWidget*> rowsInRound = tabRound(d.screen->themeSwitch()).mid(2, 6);
        QList<QWidget*> rows;
        for (StrategyRow* row : d.screen->strategyPanel()->rows()) {
            rows << row;
        }
        QCOMPARE(rowsInRound, rows);
    }

    void theSwitchTogglesWithSpace() {
        DashboardDriver d;
        // No data is polled: the switch is present on the empty dashboard.
        activate(*d.screen->window());
        ToggleSwitch* toggle = d.screen->themeSwitch();
        toggle->setFocus(Qt::TabFocusReason);
        QAccessibleInterface* face = accessible(toggle);
        QCOMPARE(face->role(), QAccessible::CheckBox);
        QVERIFY(face->state().checkable);
        QVERIFY(!face->state().checked);

        press(Qt::Key_Space);
        QVERIFY(d.fixture.app().themeProvider().isDarkMode());
        QVERIFY(face->state().checked);
        // The name follows the state, so a screen reader hears which mode is on after each press.
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("야간 모드"));
        press(Qt::Key_Space);
        QVERIFY(!d.fixture.app().themeProvider().isDarkMode());
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("주간 모드"));
    }

    void theChartTabsSwitchWithTheArrows() {
        DashboardDriver d;
        fillDashboard(d);
        // The first QTabBar under the charts section; Right from tab 0 must give 1 and Left must
        // bring it back to 0.
        auto* tabs = d.screen->charts()->findChild<QTabBar*>();
        tabs->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Right);
        QCOMPARE(d.screen->charts()->currentTab(), 1);
        press(Qt::Key_Left);
        QCOMPARE(d.screen->charts()->currentTab(), 0);
    }

    void aFocusedBoardScrollsWithTheKeys_data() {
        QTest::addColumn<QString>("board");
        QTest::newRow("Big Road") << "bigRoad";
        QTest::newRow("bead plate of the roads card") << "roadsCard";
    }
    void aFocusedBoardScrollsWithTheKeys() {
        QFETCH(QString, board);
        DashboardDriver d;
        // A winner change every hand: 120 columns on the Big Road, 20 on the bead plate.
        QString hands;
        for (int i = 0; i < 120; ++i) {
            hands += i % 2 == 0 ? QLatin1Char('P') : QLatin1Char('B');
        }
        fillDashboard(d, hands);
        // The widget that takes the focus and the scroll bar it drives differ per board: the Big
        // Road scrolls its QScrollArea, the roads card its bead plate.
        QWidget* focusable = board == u"bigRoad" ? static_cast<QWidget*>(d.screen->bigRoad())
                                                 : d.screen->roadsCard();
        QScrollBar* bar =
            board == u"bigRoad"
                ? d.screen->bigRoad()->findChild<QScrollArea*>()->horizontalScrollBar()
                : d.screen->roadsCard()->beadPlate()->scrollBar();
        // One arrow press scrolls one column: a step of 18 on the Big Road, kBeadPitch on the bead
        // plate, so Right from 0 must land exactly there.
        const int column = board == u"bigRoad" ? 18 : RoadsCard::kBeadPitch;
        QTRY_VERIFY(focusable->isVisible());
        // The range must exceed two columns so that a Right from 0 moves a full column and cannot
        // be confused with either end.
        QTRY_VERIFY(bar->maximum() > 2 * column);
        QTRY_COMPARE(bar->value(), bar->maximum());  // it followed the newest column

        focusable->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        press(Qt::Key_Right);
        QCOMPARE(bar->value(), column);
        press(Qt::Key_Left);
        QCOMPARE(bar->value(), 0);
        press(Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void anOpenRowsRecordScrollsWithTheKeys() {
        DashboardDriver d;
        // Eighty records: a strip far wider than the row.
        QStringList history;
        // Turns 10 to 89, every third one correct (turn % 3 == 0): 80 records, e.g. turn 12 true
        // and turn 13 false.
        for (int turn = 10; turn < 90; ++turn) {
            history << QStringLiteral(R"({"strategy":"연승법","probabilities":{"Player":0.4,)"
                                      R"("Banker":0.6},"actualOutcome":"Banker","isCorrect":%1,)"
                                      R"("turn":%2})")
                           .arg(turn % 3 == 0 ? "true" : "false")
                           .arg(turn);
        }
        const QByteArray answer =
            QStringLiteral(R"({"nextPredictions":[{"strategy":"연승법","probabilities":)"
                           R"({"Player":0.4,"Banker":0.6}}],"history":[%1]})")
                .arg(history.join(QLatin1Char(',')))
                .toUtf8();
        // A shoe of 90 Banker hands with the 80-record answer; the window is activated before any
        // key is pressed.
        d.poll(marksJson(QStringLiteral("s"), QString(90, QLatin1Char('B'))), answer);
        activate(*d.screen->window());
        StrategyRow* row = d.screen->strategyPanel()->rows().value(0);
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible());
        row->setFocus(Qt::TabFocusReason);
        // Space opens the row; its strip then scrolls to the newest record.
        press(Qt::Key_Space);
        QScrollBar* bar = row->strip()->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());  // the newest marks in view

        press(Qt::Key_Home);
        QCOMPARE(bar->value(), 0);
        press(Qt::Key_Right);
        // Only that Right moves the strip is checked, not by how much.
        QVERIFY(bar->value() > 0);
        press(Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        // The keys scrolled the strip without closing the row.
        QVERIFY(row->isOpen());
    }

    void theRingShowsForTheKeyboardOnly_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theRingShowsForTheKeyboardOnly() {
        QFETCH(bool, dark);
        DashboardDriver d;
        fillDashboard(d);
        QTRY_VERIFY(d.screen->roadsCard()->isVisible());
        MyApp& app = d.fixture.app();
        settleTheme(app, dark);
        const QColor primary = app.theme().current().primary;
        QWidget& window = app.window();

        // Every stop of the round shows the ring, clear against what is around it.
        const QList<QWidget*> round = tabRound(d.screen->themeSwitch());
        // Eleven is the dashboard round listed in theDashboardInTabOrder.
        QCOMPARE(round.size(), 11);
        for (QWidget* stop : round) {
            stop->setFocus(Qt::TabFocusReason);
            QString why;
            // Each stop is refocused with a Tab reason, and the check is retried until the ring
            // has moved onto it.
            QTRY_VERIFY2(ringShows(window, primary, &why),
                         qPrintable(describe(stopOf(stop)) + QStringLiteral(": ") + why));
        }

        // A click moves the focus to the row it hits, but draws no ring; nor does the row
        // look any different from before it had the focus.
        StrategyRow* row = d.screen->strategyPanel()->rows()[1];
        // Clicking twice leaves the row closed as it was, so any pixel difference from `before`
        // could only come from focus styling.
        const QImage before = row->grab().toImage();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));  // and closed again
        QCOMPARE(QApplication::focusWidget(), row);
        QTRY_VERIFY(!focusRing(window)->isVisible());
        QTRY_COMPARE(row->grab().toImage(), before);

        // A key pressed on it afterwards is keyboard use again.
        press(Qt::Key_Down);
        QString why;
        QTRY_VERIFY2(ringShows(window, primary, &why), qPrintable(why));
    }

    void theLoginFormShowsTheRing_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theLoginFormShowsTheRing() {
        QFETCH(bool, dark);
        AppFixture fixture;
        MyApp& app = fixture.start();
        settleTheme(app, dark);
        auto* login = qobject_cast<LoginScreen*>(app.navigator().top());
        QTRY_VERIFY(login->supportButton()->isEnabled());
        activate(app.window());
        const QColor primary = app.theme().current().primary;
        // Each stop is refocused with a Tab reason and checked against the primary colour of the
        // chosen theme.
        for (QWidget* stop : tabRound(login->idField())) {
            stop->setFocus(Qt::TabFocusReason);
            if (qobject_cast<QLineEdit*>(stop)) {
                continue;  // a field shows its own focus border, for every kind of focus
            }
            QString why;
            QTRY_VERIFY2(ringShows(app.window(), primary, &why),
                         qPrintable(describe(stopOf(stop)) + QStringLiteral(": ") + why));
        }
    }

    void theBigRoadReadsTheShoe() {
        DashboardDriver d;
        // A long run of Banker with a tie inside it.
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("PPBBBBBBBTB")));
        QAccessibleInterface* board = accessible(d.screen->bigRoad());
        QCOMPARE(board->role(), QAccessible::Graphic);
        QCOMPARE(board->text(QAccessible::Name), QStringLiteral("대길표"));
        QCOMPARE(
            board->text(QAccessible::Description),
            QStringLiteral("11게임, 뱅커 8연속, 최근 결과(최신순): 뱅커, 타이, 뱅커, 뱅커, 뱅커"));
        // The painted discs and the title are not read on their own.
        QCOMPARE(board->childCount(), 0);

        // One Player hand more: 12 games, the streak restarts at Player 1, and the newest five
        // shift along by one.
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("PPBBBBBBBTBP")));
        QCOMPARE(board->text(QAccessible::Description),
                 QStringLiteral("12게임, 플레이어 1연속, 최근 결과(최신순): 플레이어, 뱅커, 타이, "
                                "뱅커, 뱅커"));
    }

    void thePredictionSectionReadsAsUnits() {
        DashboardDriver d;
        const QByteArray answer =
            QStringLiteral(
                R"({"nextPredictions":[)"
                R"({"strategy":"연승법","probabilities":{"Player":0.4,"Banker":0.6}},)"
                R"({"strategy":"퐁당법","probabilities":{"Player":0.7,"Banker":0.3}}],)"
                R"("history":[{"strategy":"연승법","probabilities":{"Player":0.4,"Banker":0.6},)"
                R"("actualOutcome":"Banker","isCorrect":true,"turn":10},)"
                R"({"strategy":"연승법","probabilities":{"Player":0.4,"Banker":0.6},)"
                R"("actualOutcome":"Player","isCorrect":false,"turn":11}]})")
                .toUtf8();
        d.poll(marksJson(QStringLiteral("s"), QString(12, QLatin1Char('B'))), answer);

        auto* panel = d.screen->findChild<RecommendationPanel*>();
        QAccessibleInterface* recommendation = accessible(panel);
        // The recommendation reads as one unit: its name carries the whole recommendation and it
        // exposes no children.
        QCOMPARE(recommendation->text(QAccessible::Name),
                 QStringLiteral("최종 추천 Player 35%, 1/6 전략 일치"));
        QCOMPARE(recommendation->childCount(), 0);

        StrategyRow* row = d.screen->strategyPanel()->rows()[0];
        QAccessibleInterface* face = accessible(row);
        // The row reads Banker at 50%, which matches one hit in its two history records; its
        // description stays empty while the row is closed.
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("연승법, Banker, 50%"));
        QCOMPARE(face->text(QAccessible::Description), QString());
        QCOMPARE(face->childCount(), 0);
        QVERIFY(face->actionInterface());
        // Opening the row through the accessibility press action, as a screen reader would, must
        // work like a key or a click.
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(row->isOpen());
        // Recent results are newest first: turn 11 (miss) before turn 10 (hit); the last missed
        // turn is spelled out with its prediction and result.
        QCOMPARE(face->text(QAccessible::Description),
                 QStringLiteral("적중 1, 실패 1. 최근(최신순): 실패, 적중. "
                                "턴 11: 예측 Banker, 결과 Player"));
    }

    void theChartsAndTheRoadsReadWhatTheyShow() {
        DashboardDriver d;
        // Four Player hands then six Banker: one Player run of 4 and one Banker run of 6, 40%
        // against 60% over the ten games.
        fillDashboard(d, QStringLiteral("PPPPBBBBBB"));
        // Each tab's page reads as a chart, by its title and what it says.
        QMap<QString, QString> charts;
        // Every descendant of the charts section is checked, and only those reporting the Chart
        // role are collected, keyed by name.
        for (QWidget* page : d.screen->charts()->findChildren<QWidget*>()) {
            if (QAccessibleInterface* face = accessible(page);
                face && face->role() == QAccessible::Chart) {
                charts.insert(face->text(QAccessible::Name), face->text(QAccessible::Description));
            }
        }
        QCOMPARE(charts, (QMap<QString, QString>{
                             {QStringLiteral("게임흐름"),
                              QStringLiteral("최근 10게임 승률(9턴): 플레이어 40%, 뱅커 60%")},
                             {QStringLiteral("연승패턴"),
                              QStringLiteral("플레이어: 4연승 1회. 뱅커: 6연승 1회")}}));

        QAccessibleInterface* roads = accessible(d.screen->roadsCard());
        QCOMPARE(roads->text(QAccessible::Name), QStringLiteral("육매와 중국점"));
        // Only the start and the end of the roads card's text are pinned.
        QVERIFY(roads->text(QAccessible::Description).startsWith(QStringLiteral("뱅커 나오면: ")));
        QVERIFY(roads->text(QAccessible::Description).endsWith(QStringLiteral("육매 10게임.")));
    }
};

// Creates the application the widgets and QAccessible need and runs each private slot as a test,
// with init() before each.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
