// The dashboard inside a whole client, fed by the holder's poll of a scripted server: which
// blocks show what in each state, the strategy rows, the theme switch and the reset button.
#include <QScrollBar>
#include <QtTest>

#include "app_fixture.h"
#include "await_task.h"
#include "console_capture.h"
#include "dashboard_driver.h"
#include "models/prediction_history_manager.h"
#include "platform/keychain_credential_store.h"
#include "providers/svg_data_provider.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "screens/recommendation_panel.h"
#include "screens/strategy_panel.h"
#include "setup_failure.h"
#include "widgets/charts_section.h"
#include "widgets/road_strip.h"
#include "widgets/roads_card.h"
#include "widgets/snack_bar.h"
#include "widgets/toggle_switch.h"

using namespace std::chrono_literals;

namespace {

QString historyJson(const char* strategy, int turn, bool correct) {
    return QStringLiteral(R"({"strategy":"%1","probabilities":{"Player":0.4,"Banker":0.6},)"
                          R"("actualOutcome":"Banker","isCorrect":%2,"turn":%3})")
        .arg(QString::fromUtf8(strategy))
        .arg(correct ? "true" : "false")
        .arg(turn);
}

using Dashboard = DashboardDriver;

}  // namespace

class TestDashboard : public QObject {
    Q_OBJECT

private slots:
    void init() { awaitTask(KeychainCredentialStore().remove(QStringLiteral("jwt_token"))); }

    void withoutResultsEverythingCollects() {
        Dashboard d;
        QVERIFY(d.screen);
        QVERIFY(d.shown("statisticsCollecting"));
        QVERIFY(!d.shown("statTotal"));
        QCOMPARE(d.text("statusText"), QStringLiteral("분석 데이터 수집 중 (0/10)"));
        QCOMPARE(d.text("collectionCount"), QStringLiteral("수집: 0/10"));
        QVERIFY(d.shown("collectionNotice"));
        QVERIFY(d.shown("placeholderTitle"));
        QCOMPARE(d.text("sessionId"), QStringLiteral("N/A"));
        QCOMPARE(d.text("resultCount"), QStringLiteral("0"));
        QVERIFY(!d.shown("newGameNotice"));
    }

    void nineResultsStillCollectTenAreReady() {
        Dashboard d;
        d.poll(marksJson(QStringLiteral("abcdefghij"), QStringLiteral("PPBPBBPTP")));
        QCOMPARE(d.text("statusText"), QStringLiteral("분석 데이터 수집 중 (9/10)"));
        QCOMPARE(d.text("collectionCount"), QStringLiteral("수집: 9/10"));
        QCOMPARE(d.text("statTotal"), QStringLiteral("9"));
        QCOMPARE(d.text("statTie"), QStringLiteral("1 (11%)"));
        QCOMPARE(d.text("sessionId"), QStringLiteral("abcdefghij"));
        QVERIFY(d.shown("placeholderTitle"));
        QVERIFY(!d.screen->charts()->isVisibleTo(d.screen));

        d.poll(marksJson(QStringLiteral("abcdefghij"), QStringLiteral("PPBPBBPTPB")),
               predictionsJson({QStringLiteral("연승법"), QStringLiteral("퐁당법")}, 0.7));
        QCOMPARE(d.text("statusText"), QStringLiteral("분석 준비 완료"));
        QVERIFY(d.screen->charts()->isVisibleTo(d.screen));
        QVERIFY(!d.shown("collectionNotice"));
        QVERIFY(d.shown("recommendationSide"));
        QCOMPARE(d.text("recommendationSide"), QStringLiteral("Player"));
        QCOMPARE(d.text("recommendationPercent"), QStringLiteral("(70%)"));
        QCOMPARE(d.text("recommendationAgreement"), QStringLiteral("(2/6 전략 일치)"));
        QCOMPARE(d.screen->strategyPanel()->rows().size(), 2);
    }

    void readyWithoutPredictionsShowsThePlaceholder() {
        Dashboard d;
        d.poll(marksJson(QStringLiteral("s"), QString(12, QLatin1Char('B'))), predictionsJson({}));
        QCOMPARE(d.text("statusText"), QStringLiteral("분석 준비 완료"));
        QVERIFY(d.shown("placeholderTitle"));
        QCOMPARE(d.text("placeholderTitle"), QStringLiteral("분석 데이터 부족"));
    }

    void aNewGameShowsItsNoticeAndCollects() {
        Dashboard d;
        d.poll(marksJson(QStringLiteral("shoeA"), QString(12, QLatin1Char('P'))),
               predictionsJson({QStringLiteral("연승법")}));
        d.poll(marksJson(QStringLiteral("abcdefghijk"), QString(25, QLatin1Char('B'))));
        QVERIFY(d.holder->isNewGame());
        QVERIFY(d.shown("newGameNotice"));
        QVERIFY(d.shown("collectionNotice"));
        QCOMPARE(d.text("collectionCount"), QStringLiteral("수집: 25/10"));
        QVERIFY(d.shown("placeholderTitle"));
        QCOMPARE(d.text("sessionId"), QStringLiteral("abcdefghij..."));
        QCOMPARE(d.text("resultCount"), QStringLiteral("25"));
    }

    // The table as it really runs: shoe A, an empty board while the dealer changes shoes, then
    // shoe B from its first hand. The empty board already emptied the results, so B's first
    // hand starts a new session without counting as a shoe change: the new-game notice shows
    // through the break and is gone from B's first hand on.
    void theNextShoeAfterTheBreakStartsAfresh() {
        Dashboard d;
        const QString recordOfA =
            QStringLiteral(R"({"nextPredictions":[)"
                           R"({"strategy":"연승법","probabilities":{"Player":0.6,"Banker":0.4}}],)"
                           R"("history":[%1,%2]})")
                .arg(historyJson("연승법", 10, true), historyJson("연승법", 11, true));
        d.poll(marksJson(QStringLiteral("shoeA"), QStringLiteral("PPBPBBPTPBB")),
               recordOfA.toUtf8());
        const StrategyRow* rowOfA = d.screen->strategyPanel()->rows().value(0);
        QVERIFY(rowOfA);
        QCOMPARE(rowOfA->rateLabel()->text(), QStringLiteral("100%"));
        const QString sessionOfA = d.holder->currentGameSessionId();

        d.poll("[]");
        QVERIFY(d.shown("newGameNotice"));
        QCOMPARE(d.text("statusText"), QStringLiteral("분석 데이터 수집 중 (0/10)"));
        QVERIFY(d.shown("placeholderTitle"));

        d.poll(marksJson(QStringLiteral("shoeB"), QStringLiteral("B")));
        QVERIFY(d.holder->currentGameSessionId() != sessionOfA);
        QCOMPARE(d.text("sessionId"), QStringLiteral("shoeB"));
        QVERIFY(!d.shown("newGameNotice"));
        QCOMPARE(d.text("statTotal"), QStringLiteral("1"));
        QCOMPARE(d.text("statBanker"), QStringLiteral("1 (100%)"));
        QCOMPARE(d.holder->results().first().dataX, QStringLiteral("shoeB"));

        // Ten hands into B, the rows show B's record only: A's right calls are not counted.
        const QString recordOfB =
            QStringLiteral(R"({"nextPredictions":[)"
                           R"({"strategy":"연승법","probabilities":{"Player":0.6,"Banker":0.4}}],)"
                           R"("history":[%1]})")
                .arg(historyJson("연승법", 10, false));
        d.poll(marksJson(QStringLiteral("shoeB"), QStringLiteral("BPPBBPBPBP")),
               recordOfB.toUtf8());
        StrategyRow* row = d.screen->strategyPanel()->rows().value(0);
        QVERIFY(row);
        QCOMPARE(row->rateLabel()->text(), QStringLiteral("0%"));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
        QCOMPARE(row->markerTooltips(), QStringList{"턴 10: 예측 Banker, 결과 Banker"});
        QCOMPARE(d.text("statTotal"), QStringLiteral("10"));
    }

    void strategyRowsShowTheSessionRecord() {
        Dashboard d;
        const QByteArray answer =
            QStringLiteral(R"({"nextPredictions":[)"
                           R"({"strategy":"연승법","probabilities":{"Player":0.55,"Banker":0.45,"Tie":0.1}},)"
                           R"({"strategy":"빈도법","probabilities":{"Player":0.5,"Banker":0.5}}],)"
                           R"("history":[%1,%2,%3]})")
                .arg(historyJson("연승법", 12, true), historyJson("연승법", 10, false),
                     historyJson("연승법", 11, true))
                .toUtf8();
        // A record of an earlier shoe in the store is neither counted nor shown.
        PredictionHistory old;
        old.strategy = QStringLiteral("빈도법");
        old.gameSessionId = QStringLiteral("older_1");
        old.isCorrect = true;
        PredictionHistoryManager::saveHistory(old);
        d.poll(marksJson(QStringLiteral("s"), QString(12, QLatin1Char('B'))), answer);

        const QList<StrategyRow*> rows = d.screen->strategyPanel()->rows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->sideLabel()->text(), QStringLiteral("Player"));
        QCOMPARE(rows[0]->rateLabel()->text(), QStringLiteral("67%"));
        QCOMPARE(rows[0]->barFill(), 2.0 / 3);
        QCOMPARE(rows[1]->sideLabel()->text(), QStringLiteral("Banker"));
        QCOMPARE(rows[1]->rateLabel()->text(), QStringLiteral("0%"));

        // Two rows open at once; the markers read in turn order.
        QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(20, 12));
        QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(20, 12));
        QVERIFY(rows[0]->isOpen());
        QVERIFY(rows[1]->isOpen());
        QCOMPARE(rows[0]->markerTooltips(), (QStringList{"턴 10: 예측 Banker, 결과 Banker", "턴 11: 예측 Banker, 결과 Banker",
                                        "턴 12: 예측 Banker, 결과 Banker"}));
        QVERIFY(rows[1]->markerTooltips().isEmpty());
        QVERIFY(rows[1]->emptyRecordLabel()->isVisibleTo(rows[1]));
        QCOMPARE(rows[1]->emptyRecordLabel()->text(), QStringLiteral("이 전략에 대한 예측 이력이 아직 없습니다."));
        // The disabled colour at 70 %, like every other "at N %" of the theme.
        QCOMPARE(rows[1]->emptyRecordLabel()->palette().color(QPalette::WindowText),
                 withOpacity(lightTheme().disabled, 0.7));
        // The side is the prediction server's key: shown as text, never as markup.
        QCOMPARE(rows[0]->sideLabel()->textFormat(), Qt::PlainText);

        // A refresh of the predictions keeps the rows open.
        d.poll(marksJson(QStringLiteral("s"), QString(13, QLatin1Char('B'))), answer);
        QCOMPARE(d.screen->strategyPanel()->rows(), rows);
        QVERIFY(rows[0]->isOpen() && rows[1]->isOpen());
        QTRY_COMPARE(rows[0]->strip()->horizontalScrollBar()->value(),
                     rows[0]->strip()->horizontalScrollBar()->maximum());

        QTest::mouseClick(rows[0], Qt::LeftButton, {}, QPoint(20, 12));
        QVERIFY(!rows[0]->isOpen());
        QVERIFY(rows[1]->isOpen());
    }

    // The card reads the holder's results on every notification, like every other block.
    void theRoadsCardFollowsTheHolder() {
        Dashboard d;
        RoadsCard* card = d.screen->roadsCard();
        QCOMPARE(card->beadPlate()->usedColumns(), 0);
        QCOMPARE(card->derivedRoad(1)->usedColumns(), 0);

        // The worked example: 1군 RRBBBRBBBR, 2군 BRRBRBBB, 3군 RRRBBRB over 5, 5 and 4 columns.
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("BBPPBPPBBBPBP")));
        QCOMPARE(card->beadPlate()->usedColumns(), 3);
        QCOMPARE(card->derivedRoad(1)->usedColumns(), 5);
        QCOMPARE(card->derivedRoad(2)->usedColumns(), 5);
        QCOMPARE(card->derivedRoad(3)->usedColumns(), 4);
        using roads::Mark;
        QCOMPARE(card->ifPlayer()->marks(),
                 (PreviewMarks::Marks{Mark::Blue, Mark::Blue, Mark::Red}));

        // Player comes, as previewed: 1군 opens a blue column, 2군 lengthens its blue one,
        // 3군 opens a red column.
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("BBPPBPPBBBPBPP")));
        QCOMPARE(card->beadPlate()->usedColumns(), 3);
        QCOMPARE(card->derivedRoad(1)->usedColumns(), 6);
        QCOMPARE(card->derivedRoad(2)->usedColumns(), 5);
        QCOMPARE(card->derivedRoad(3)->usedColumns(), 5);
        // The preview now reads the longer shoe: another Player is red in every road, a Banker
        // blue in every road.
        QCOMPARE(card->ifPlayer()->marks(), (PreviewMarks::Marks{Mark::Red, Mark::Red, Mark::Red}));
        QCOMPARE(card->ifBanker()->marks(),
                 (PreviewMarks::Marks{Mark::Blue, Mark::Blue, Mark::Blue}));
    }

    // The right column at the window's first size: the prediction section at its natural
    // height, the board 8 pixels under it, the roads card whole in the height left below; when
    // opened rows need that height, the card gives way rather than being cut.
    void theRightColumnKeepsTheSectionsNaturalHeight() {
        Dashboard d;
        const QStringList six{QStringLiteral("연승법"),     QStringLiteral("퐁당법"),
                              QStringLiteral("빈도법"),     QStringLiteral("패턴법"),
                              QStringLiteral("마르코프법"), QStringLiteral("배가법")};
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("BBPPBPPBBBPBPTBBPB")),
               predictionsJson(six));
        QWidget* window = d.screen->window();
        QCOMPARE(window->size(), QSize(1280, 820));
        auto* section = d.screen->findChild<QWidget*>(QStringLiteral("predictionSection"));
        auto* board = d.screen->findChild<QWidget*>(QStringLiteral("bigRoadBox"));
        RoadsCard* roads = d.screen->roadsCard();
        QVERIFY(section && board);
        const auto inWindow = [&](const QWidget* widget) {
            return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
        };
        const auto stacked = [&] {
            return section->height() == section->sizeHint().height() &&
                   inWindow(board).top() == inWindow(section).bottom() + 1 + 8;
        };

        QTRY_VERIFY(stacked());
        QVERIFY(roads->isVisible());
        QCOMPARE(roads->height(), roads->sizeHint().height());
        QVERIFY(inWindow(roads).top() > inWindow(board).bottom());
        QVERIFY(window->rect().contains(inWindow(roads)));

        // Every row opened: the section grows, the card no longer fits and hides; the board
        // keeps its place under the section and stays inside the window.
        for (StrategyRow* row : d.screen->strategyPanel()->rows()) {
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
        }
        QTRY_VERIFY(!roads->isVisible());
        QTRY_VERIFY(inWindow(board).top() == inWindow(section).bottom() + 1 + 8);
        QVERIFY(window->rect().contains(inWindow(board)));

        // Closed again, the card comes back whole.
        for (StrategyRow* row : d.screen->strategyPanel()->rows()) {
            QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 12));
        }
        QTRY_VERIFY(roads->isVisible());
        QTRY_VERIFY(stacked());
        QVERIFY(window->rect().contains(inWindow(roads)));
    }

    void theSwitchChangesTheTheme() {
        Dashboard d;
        // What the user sees in the margin around the blocks: the screen's background.
        const auto margin = [&] { return d.screen->grab().toImage().pixelColor(2, 2); };
        QCOMPARE(d.text("themeLabel"), QStringLiteral("주간 모드"));
        QCOMPARE(margin(), lightTheme().background);
        QTest::mouseClick(d.screen->themeSwitch(), Qt::LeftButton);
        QCOMPARE(d.text("themeLabel"), QStringLiteral("야간 모드"));
        QVERIFY(d.fixture.app().themeProvider().isDarkMode());
        QVERIFY(d.screen->themeSwitch()->isChecked());
        QTRY_COMPARE(margin(), darkTheme().background);
        QTest::mouseClick(d.screen->themeSwitch(), Qt::LeftButton);
        QCOMPARE(d.text("themeLabel"), QStringLiteral("주간 모드"));
        QTRY_COMPARE(margin(), lightTheme().background);
    }

    void resetSignsOutAndKeepsTheShoe() {
        Dashboard d;
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("PBPB")));
        KeychainCredentialStore keyring;
        awaitTask(keyring.write(QStringLiteral("jwt_token"), QStringLiteral("t")));
        QTRY_VERIFY(d.screen->isApiServiceReady());

        QTest::mouseClick(d.screen->resetButton(), Qt::LeftButton);
        MyApp& app = d.fixture.app();
        QTRY_VERIFY(qobject_cast<LoginScreen*>(app.navigator().top()));
        QCOMPARE(app.navigator().depth(), 1);
        // The new form is ready to type into.
        QTRY_COMPARE(QApplication::focusWidget(), qobject_cast<LoginScreen*>(app.navigator().top())->idField());
        QCOMPARE(awaitTask(keyring.read(QStringLiteral("jwt_token"))), std::nullopt);
        QCOMPARE(d.holder->results().size(), 4);
        QCOMPARE(app.gameDataIfCreated(), d.holder);
    }

    // The reset leaves the dashboard only once the token is gone from a storage that may hold
    // it: while the storage refuses, the user stays, told why. A machine without any storage
    // kept the token in memory only, and signs out as usual.
    void aResetThatCannotRemoveTheTokenStaysOnTheDashboard_data() {
        QTest::addColumn<bool>("storageReachable");
        QTest::newRow("the storage refuses to remove the token") << true;
        QTest::newRow("no storage at all") << false;
    }

    void aResetThatCannotRemoveTheTokenStaysOnTheDashboard() {
        QFETCH(bool, storageReachable);
        Dashboard d([&](AppFixture& fixture) {
            if (storageReachable) {
                fixture.credentials->refuseRemove = true;
            } else {
                fixture.credentials->refuseEverything();
            }
        });
        d.poll(marksJson(QStringLiteral("s"), QStringLiteral("PBPB")));
        QTRY_VERIFY(d.screen->isApiServiceReady());
        MyApp& app = d.fixture.app();
        KeychainCredentialStore keyring;
        const auto signedOut = [&] {
            return qobject_cast<LoginScreen*>(app.navigator().top()) != nullptr;
        };

        if (storageReachable) {
            ConsoleCapture console;
            QTest::mouseClick(d.screen->resetButton(), Qt::LeftButton);
            const QString notice = QStringLiteral(
                "로그아웃하지 못했습니다: 저장된 로그인 정보를 삭제할 수 없습니다. 잠시 후 다시 "
                "시도해주세요.");
            // The sign-in's own notice may still be showing; this one follows it.
            QTRY_VERIFY_WITH_TIMEOUT(SnackBar::current(&app.window()) &&
                                         SnackBar::current(&app.window())->fullText() == notice,
                                     10'000);
            QCOMPARE(SnackBar::current(&app.window())->kind(), NoticeKind::Failure);
            QVERIFY(!signedOut());
            QCOMPARE(app.navigator().top(), d.screen);
            QCOMPARE(app.navigator().depth(), 1);
            QCOMPARE(awaitTask(keyring.read(QStringLiteral("jwt_token"))),
                     std::optional<QString>(QStringLiteral("t")));
            const QStringList removalFailures =
                console.startingWith(QStringLiteral("[API] 저장된 토큰을 삭제하지 못했습니다: "));
            QCOMPARE(removalFailures.size(), 1);
            QCOMPARE(d.holder->results().size(), 4);

            // Once the storage lets go of the token, the same button signs out.
            d.fixture.credentials->refuseRemove = false;
        }
        QTest::mouseClick(d.screen->resetButton(), Qt::LeftButton);
        QTRY_VERIFY(signedOut());
        QCOMPARE(app.navigator().depth(), 1);
        QCOMPARE(awaitTask(keyring.read(QStringLiteral("jwt_token"))), std::nullopt);
        QCOMPARE(d.holder->results().size(), 4);
    }
};

QTEST_MAIN(TestDashboard)
#include "test_dashboard.moc"
