// The login screen driven with QTest inside a whole client: validation, the busy button, the
// server's refusals as notices, the support contact and the way to the dashboard.
#include <QtTest>
#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "await_task.h"
#include "platform/keychain_credential_store.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "widgets/snack_bar.h"

using namespace std::chrono_literals;

namespace {

// Casts the navigator's top screen to LoginScreen; qobject_cast yields null when another screen is
// on top, so callers can check that the login screen is still the one showing.
LoginScreen* loginOf(MyApp& app) {
    return qobject_cast<LoginScreen*>(app.navigator().top());
}

void typeInto(QLineEdit* field, const QString& text) {
    field->clear();
    // Clearing first matters because a test may type into a field again after a refused form, and
    // insert then puts in the whole text at once, including surrogate pairs that keyClicks would
    // break.
    field->insert(text);  // QTest::keyClicks cannot type characters outside the basic plane
}

// Returns the uncut text of the notice now shown on the window, or an empty string when there is
// none, so QTRY_COMPARE can wait for a given notice to appear; the cut, displayed form is
// bar->text().
QString noticeText(MyApp& app) {
    SnackBar* bar = SnackBar::current(&app.window());
    return bar ? bar->fullText() : QString();
}

}  // namespace

// Each test starts its own AppFixture with a scripted server, so the only thing tests share is the
// keychain entry that init removes.
class TestLoginScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test, so no token saved under this key by an earlier test, such as a
    // successful sign-in, is present when the next client starts.
    void init() { awaitTask(KeychainCredentialStore().remove(QStringLiteral("jwt_token"))); }

    void opensReadyToType() {
        AppFixture fixture;
        // A poll period far shorter than the support id's round trip: a holder made by the login
        // screen would have polled before the id arrives.
        MyApp& app = fixture.start(1ms);
        QCOMPARE(app.window().windowTitle(), QStringLiteral("OBRIX 예측기-2025"));
        LoginScreen* login = loginOf(app);
        QVERIFY(login);
        QCOMPARE(app.navigator().depth(), 1);
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        // Focus reaches the id field only once the window is active, so the check waits rather
        // than reading the focus at once.
        QTRY_COMPARE(QApplication::focusWidget(), login->idField());
        QVERIFY(login->passwordField()->echoMode() == QLineEdit::Password);
        // Only the login screen has been shown: no holder, so nothing polls the data server.
        QVERIFY(app.gameDataIfCreated() == nullptr);
        // Once the id has arrived, a holder polling every 1 ms would already have asked for marks;
        // a count of zero therefore shows that no holder exists yet.
        QTRY_VERIFY(login->telegramId().has_value());
        QCOMPARE(fixture.server.requestCount("/api/svgdata"), 0);
    }

    // An empty message means that label must stay hidden. Length counts UTF-16 units: "비밀번호12" is
    // 6 units and passes the minimum of 6; face+face+"a" is 2+2+1 = 5 units and is too short,
    // while face+face+"ab" is 6. Blank strings pass as they stand, so the input is not trimmed
    // before the check.
    void validationRunsOnlyOnSignIn_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("idMessage");
        QTest::addColumn<QString>("passwordMessage");

        const QString noId = QStringLiteral("아이디 또는 전화번호를 입력해주세요");
        const QString noPassword = QStringLiteral("비밀번호를 입력해주세요");
        const QString tooShort = QStringLiteral("비밀번호는 최소 6자 이상이어야 합니다");
        QTest::newRow("both empty") << "" << "" << noId << noPassword;
        QTest::newRow("5 characters") << "user" << "12345" << "" << tooShort;
        QTest::newRow("6 characters") << "user" << "123456" << "" << "";
        QTest::newRow("Hangul counts one each") << "사용자" << "비밀번호12" << "" << "";
        // A character outside the basic plane (a surrogate pair) counts two.
        const QString face = QString(QChar(0xD83D)) + QChar(0xDE00);
        QTest::newRow("outside the basic plane counts two") << "u" << face + face + "a" << "" << tooShort;
        QTest::newRow("two of them and two more") << "u" << face + face + "ab" << "" << "";
        QTest::newRow("blanks are not empty") << "   " << "      " << "" << "";
    }

    void validationRunsOnlyOnSignIn() {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, idMessage);
        QFETCH(QString, passwordMessage);
        AppFixture fixture;
        fixture.server.respond("/api/login", ScriptedResponse::json(401, "{}"));
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);

        typeInto(login->idField(), id);
        typeInto(login->passwordField(), password);
        // Typing alone shows no error; the labels change only when the button is pressed.
        QVERIFY(!login->idError()->isVisibleTo(login) && !login->passwordError()->isVisibleTo(login));

        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QCOMPARE(login->idError()->isVisibleTo(login), !idMessage.isEmpty());
        QCOMPARE(login->idError()->text(), idMessage);
        QCOMPARE(login->passwordError()->isVisibleTo(login), !passwordMessage.isEmpty());
        QCOMPARE(login->passwordError()->text(), passwordMessage);

        // A refused form sends nothing: the next request the server sees is that of a valid
        // form. (Had the refused one gone out, the button would be busy and ignore the press.)
        const bool valid = idMessage.isEmpty() && passwordMessage.isEmpty();
        // After a refused press, a valid form is sent instead. id and password are read back from
        // the fields so that the body checks below compare against what was really sent.
        if (!valid) {
            QVERIFY(!login->isLoading());
            typeInto(login->idField(), QStringLiteral("valid user"));
            typeInto(login->passwordField(), QStringLiteral("valid password"));
            id = login->idField()->text();
            password = login->passwordField()->text();
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        }
        // Exactly one login request arrives, and its body carries the fields exactly as typed,
        // blanks included, which shows that the refused press sent nothing.
        QTRY_COMPARE(fixture.server.requestCount("/api/login"), 1);
        const auto body = nlohmann::json::parse(
            fixture.server.requestsTo("/api/login").first().body.toStdString());
        QCOMPARE(QString::fromStdString(body.at("username")), id);
        QCOMPARE(QString::fromStdString(body.at("password")), password);
        // Waiting until loading ends and then counting again would catch a second request sent
        // late.
        QTRY_VERIFY(!login->isLoading());
        QCOMPARE(fixture.server.requestCount("/api/login"), 1);
    }

    void theBusyButtonIgnoresPressesAndEnterSubmits() {
        AppFixture fixture;
        ScriptedResponse held = ScriptedResponse::json(401, "{}");
        // A held answer keeps the request open until release, so the screen stays busy for as long
        // as the test needs.
        held.held = true;
        fixture.server.respond("/api/login", held);
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);
        typeInto(login->idField(), QStringLiteral("user"));
        typeInto(login->passwordField(), QStringLiteral("secret1"));

        // Return in the password field submits the form, and the button turns disabled and loses
        // its label while the request runs.
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        QVERIFY(login->isLoading());
        QVERIFY(!login->loginButton()->isEnabled());
        QVERIFY(login->loginButton()->text().isEmpty());
        // Both a click and Enter in the id field arrive while the form is busy; the count of 1
        // after release shows that both were ignored.
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTest::keyClick(login->idField(), Qt::Key_Enter);

        QTRY_COMPARE(fixture.server.heldCount("/api/login"), 1);
        QVERIFY(login->isLoading());
        fixture.server.release("/api/login");
        QTRY_VERIFY(!login->isLoading());
        QCOMPARE(fixture.server.requestCount("/api/login"), 1);
        QVERIFY(login->loginButton()->isEnabled());
        QCOMPARE(login->loginButton()->text(), QStringLiteral("로그인"));
    }

    // For 401 and 403 the notice is a fixed message whatever the body, even bytes that are not
    // text; for other statuses the body is appended as it stands, markup included.
    void refusalsShowAsRedNoticesAndKeepTheInput_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("401") << 401 << QByteArray("{}")
                             << "로그인 오류: Exception: 잘못된 자격 증명입니다.";
        QTest::newRow("403") << 403 << QByteArray("{}")
                             << "로그인 오류: Exception: 비활성화되었거나 만료된 계정입니다.";
        QTest::newRow("429") << 429 << QByteArray("잠시 후 다시 시도해주세요")
                             << "로그인 오류: Exception: 서버 오류: 잠시 후 다시 시도해주세요";
        QTest::newRow("401, body not text") << 401 << QByteArray("\xff\xfe\xfd")
                             << "로그인 오류: Exception: 잘못된 자격 증명입니다.";
        QTest::newRow("500, markup") << 500 << QByteArray("<b>x</b>")
                                     << "로그인 오류: Exception: 서버 오류: <b>x</b>";
    }

    void refusalsShowAsRedNoticesAndKeepTheInput() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        AppFixture fixture;
        fixture.server.respond("/api/login", ScriptedResponse::json(status, body));
        MyApp& app = fixture.start();
        // Notices show one after another, so the sign-in waits until the support id request has
        // settled; otherwise a notice from that request could come first.
        QTRY_VERIFY(!loginOf(app)->isLoadingTelegramId());
        LoginScreen* login = loginOf(app);
        typeInto(login->idField(), QStringLiteral("user"));
        typeInto(login->passwordField(), QStringLiteral("secret1"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);

        QTRY_COMPARE(noticeText(app), notice);
        SnackBar* bar = SnackBar::current(&app.window());
        QCOMPARE(bar->kind(), NoticeKind::Failure);
        // The server's text is shown as it is, tags and all: as wide as the literal characters.
        QCOMPARE(bar->text(), notice);
        QCOMPARE(bar->textFormat(), Qt::PlainText);
        // Width covers the literal text plus the margin on both sides, so the markup is neither
        // rendered nor elided.
        QVERIFY(bar->sizeHint().width() >=
                QFontMetrics(bar->font()).horizontalAdvance(notice) + 2 * bar->margin());
        QCOMPARE(login->idField()->text(), QStringLiteral("user"));
        QCOMPARE(login->passwordField()->text(), QStringLiteral("secret1"));
        QCOMPARE(app.navigator().top(), login);
    }

    // A proxy's error page is a long text: the notice shows its first lines and cuts the rest.
    void aLongRefusalIsCutToAFewLines() {
        AppFixture fixture;
        // Sixty paragraph lines of about eighty characters each, far more than a notice can show.
        QByteArray page = "<html><body>\n";
        for (int i = 0; i < 60; ++i) {
            page += "<p>502 Bad Gateway: the upstream server did not answer in time, line " +
                    QByteArray::number(i) + "</p>\n";
        }
        page += "</body></html>";
        ScriptedResponse answer = ScriptedResponse::json(502, page);
        answer.contentType = "text/html";
        fixture.server.respond("/api/login", answer);
        MyApp& app = fixture.start();
        QTRY_VERIFY(!loginOf(app)->isLoadingTelegramId());
        LoginScreen* login = loginOf(app);
        typeInto(login->idField(), QStringLiteral("user"));
        typeInto(login->passwordField(), QStringLiteral("secret1"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);

        // fromLatin1 matches the client's text only because the page is plain ASCII.
        const QString whole = QStringLiteral("로그인 오류: Exception: 서버 오류: ") + QString::fromLatin1(page);
        QTRY_COMPARE(noticeText(app), whole);
        SnackBar* bar = SnackBar::current(&app.window());
        // The displayed text has exactly kMaxLines lines, and the last one ends in an ellipsis
        // (U+2026) to mark the cut.
        const QStringList shown = bar->text().split(QLatin1Char('\n'));
        QCOMPARE(shown.size(), SnackBar::kMaxLines);
        QVERIFY(shown.first().startsWith(QStringLiteral("로그인 오류: Exception: 서버 오류: <html>")));
        QVERIFY(shown.last().endsWith(QChar(0x2026)));
        const QFontMetrics metrics(bar->font());
        // Every shown line fits within the content width minus both margins, so lines are wrapped
        // or cut instead of overflowing.
        for (const QString& line : shown) {
            QVERIFY2(metrics.horizontalAdvance(line) <= bar->contentsRect().width() - 2 * bar->margin(),
                     qPrintable(line));
        }
        // The height is bounded by kMaxLines line spacings plus the margins, with 8 px of slack,
        // and the bar stays inside the window.
        QVERIFY(bar->height() <= SnackBar::kMaxLines * metrics.lineSpacing() + 2 * bar->margin() + 8);
        QVERIFY(bar->geometry().bottom() < app.window().height());
    }

    // Restoring a minimised window leaves the cursor where the user left it.
    void theFormTakesTheFocusOnlyWhenFirstShown() {
        AppFixture fixture;
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);
        QVERIFY(QTest::qWaitForWindowActive(&app.window()));
        QTRY_COMPARE(app.window().focusWidget(), login->idField());
        login->passwordField()->setFocus();
        QCOMPARE(app.window().focusWidget(), login->passwordField());

        // Hiding and showing the window again must not move the focus back to the id field; the
        // password field keeps it.
        app.window().hide();
        app.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&app.window()));
        QCOMPARE(app.window().focusWidget(), login->passwordField());
    }

    void aSignInReplacesTheLoginScreenWithTheDashboard() {
        AppFixture fixture;
        fixture.server.respond("/api/login", ScriptedResponse::json(200, R"({"status":"success","token":"t"})"));
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);
        QPointer<LoginScreen> watched(login);
        typeInto(login->idField(), QStringLiteral("01012345678"));
        typeInto(login->passwordField(), QStringLiteral("secret1"));
        QTest::keyClick(login->passwordField(), Qt::Key_Return);

        // The dashboard replaces the login screen instead of being pushed on top of it, so the
        // depth stays 1.
        QTRY_VERIFY(qobject_cast<DashboardScreen*>(app.navigator().top()));
        QCOMPARE(app.navigator().depth(), 1);
        QCOMPARE(noticeText(app), QStringLiteral("로그인 성공!"));
        QCOMPARE(SnackBar::current(&app.window())->kind(), NoticeKind::Success);
        // The login screen is destroyed, possibly after the switch, so the QPointer is polled
        // until it turns null.
        QTRY_VERIFY(watched.isNull());
        // The game-data holder exists only after sign-in, unlike in opensReadyToType.
        QVERIFY(app.gameDataIfCreated() != nullptr);
    }

    void theSupportButtonWaitsForTheIdAndOpensTelegram() {
        AppFixture fixture;
        // The id holds '/', '?' and '#', characters that could otherwise end the path or start a
        // query or fragment.
        ScriptedResponse held = ScriptedResponse::json(200, "{\"telegram_id\":\"obrix/help?x#y\"}");
        held.held = true;
        fixture.server.respond("/api/telegram-id", held);
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);
        // While the id loads, only the support button is disabled; signing in stays possible.
        QVERIFY(login->isLoadingTelegramId());
        QVERIFY(!login->supportButton()->isEnabled());
        QVERIFY(login->loginButton()->isEnabled());

        QTRY_COMPARE(fixture.server.heldCount("/api/telegram-id"), 1);
        QVERIFY(!login->supportButton()->isEnabled());
        fixture.server.release("/api/telegram-id");
        QTRY_VERIFY(login->supportButton()->isEnabled());
        QTest::mouseClick(login->supportButton(), Qt::LeftButton);
        // The id stays one path segment of the link, whatever it holds.
        QCOMPARE(fixture.links->launched,
                 QList<QUrl>{QUrl::fromEncoded("https://t.me/obrix%2Fhelp%3Fx%23y")});
        QCOMPARE(fixture.links->launched.first().host(), QStringLiteral("t.me"));
    }

    void supportProblemsShowAsOrangeNotices() {
        AppFixture fixture;
        // A failed id request gives a warning notice but leaves the button enabled; pressing it
        // launches nothing and queues a second notice.
        fixture.server.respond("/api/telegram-id", ScriptedResponse::json(500, "{}"));
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);

        QTRY_COMPARE(noticeText(app),
                     QStringLiteral("고객센터 정보를 가져오는 데 실패했습니다: Exception: Telegram ID를 가져오는 중 "
                                    "오류가 발생했습니다."));
        QCOMPARE(SnackBar::current(&app.window())->kind(), NoticeKind::Warning);
        QVERIFY(login->supportButton()->isEnabled());
        QTest::mouseClick(login->supportButton(), Qt::LeftButton);
        QVERIFY(fixture.links->launched.isEmpty());
        // Notices show one after the other; the second one waits for the first.
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(app),
                                  QStringLiteral("고객센터 정보가 없습니다. 잠시 후 다시 시도해주세요."), 6000);
    }

    void aLinkTheSystemCannotOpenIsReported() {
        AppFixture fixture;
        // With launchable false the link stub reports the link as unopenable; the screen checks it
        // once, launches nothing and shows its own notice.
        fixture.links->launchable = false;
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);
        QTRY_VERIFY(login->telegramId().has_value());
        QTest::mouseClick(login->supportButton(), Qt::LeftButton);
        QCOMPARE(noticeText(app),
                 QStringLiteral("Telegram을 열 수 없습니다. 앱이 설치되어 있는지 확인해주세요."));
        QVERIFY(fixture.links->launched.isEmpty());
        QCOMPARE(fixture.links->checked.size(), 1);
    }

    void theEyeShowsAndHidesThePassword() {
        AppFixture fixture;
        MyApp& app = fixture.start();
        LoginScreen* login = loginOf(app);
        // Each trigger flips the echo mode, so two triggers return to Password.
        login->visibilityToggle()->trigger();
        QCOMPARE(login->passwordField()->echoMode(), QLineEdit::Normal);
        login->visibilityToggle()->trigger();
        QCOMPARE(login->passwordField()->echoMode(), QLineEdit::Password);
    }
};

// QTEST_MAIN creates a full QApplication because these tests show widgets and wait for the window
// to be active.
QTEST_MAIN(TestLoginScreen)
#include "test_login_screen.moc"
