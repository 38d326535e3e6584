/*
 * Builds the client's root and holds it together. The constructor lays out the window with its
 * screen stack, creates the navigator and focus ring, and fills the AppContext that every screen
 * receives. It then opens on the login screen. The context's gameData hook goes through
 * gameData(), which creates the SvgDataProvider on first use and gives it navigateToLogin so that
 * the holder can send the user back to sign in. Theme changes travel from ThemeProvider::changed
 * to animateTo, then from AnimatedTheme::changed to applyTheme. The destructor disposes the
 * holders, deletes the screens, and only then releases the game-data holder.
 */
#include "app/my_app.h"

#include <QAccessible>
#include <QVBoxLayout>

#include "config/environment.h"
#include "platform/connectivity.h"
#include "platform/keychain_credential_store.h"
#include "platform/link_handler.h"
#include "providers/svg_data_provider.h"
#include "screens/dashboard_screen.h"
#include "screens/login_screen.h"
#include "screens/screen_accessibility.h"
#include "services/api_service.h"
#include "widgets/board_accessibility.h"
#include "widgets/decorative_icon.h"
#include "widgets/focus_ring.h"

namespace {

// The painted boards, the charts and the strategy rows read as their own kinds of element;
// the text fields' icons as decoration.
// Qt keeps factories for the life of the process, so they are installed once.
void installAccessibleInterfaces() {
    // The lambda initialises a function-local static, so the factories are installed once even
    // when several MyApp objects are built in one process, as tests may do.
    static const bool installed = [] {
        QAccessible::installFactory(boardAccessibleFactory);
        QAccessible::installFactory(screenAccessibleFactory);
        QAccessible::installFactory(decorativeAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

// The real platform: keychain credentials, default QSettings preferences, system connectivity and
// desktop link handling. pollPeriod keeps its 1000 ms default.
MyApp::Platform MyApp::Platform::system() {
    return {
        .credentials = std::make_shared<KeychainCredentialStore>(),
        .openPreferences = [] { return std::make_unique<QSettings>(); },
        .connectivity = std::make_shared<SystemConnectivity>(),
        .links = std::make_shared<DesktopLinkHandler>(),
        .telegramLinkPrefix = Environment::telegramLinkPrefix(),
    };
}

MyApp::MyApp(Platform platform, QObject* parent)
    : QObject(parent),
      platform_(std::move(platform)),
      theme_(themeProvider_.themeData()),
      stack_(new QStackedWidget(&window_)),
      navigator_(new Navigator(stack_, this)) {
    window_.setWindowTitle(QString::fromUtf8(kTitle));
    window_.resize(1280, 820);
    window_.setMinimumSize(1024, 700);
    // The zero margins let the stack fill the whole window.
    auto* layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    window_.setAutoFillBackground(true);
    installAccessibleInterfaces();
    focusRing_ = new FocusRing(theme_, &window_);

    // The screen factories capture this and read context_ when they are called, not when they are
    // stored, so each screen receives the finished context.
    context_ = AppContext{
        .navigator = navigator_,
        .themeProvider = &themeProvider_,
        .theme = &theme_,
        .links = platform_.links.get(),
        .telegramLinkPrefix = platform_.telegramLinkPrefix,
        .gameData = [this]() -> SvgDataProvider& { return gameData(); },
        .makeLoginScreen = [this] { return new LoginScreen(context_); },
        .makeDashboardScreen = [this] { return new DashboardScreen(context_); },
    };

    connect(&themeProvider_, &ThemeProvider::changed, this,
            [this] { theme_.animateTo(themeProvider_.themeData()); });
    connect(&theme_, &AnimatedTheme::changed, this, &MyApp::applyTheme);
    // This call sets the starting background without waiting for the first theme change.
    applyTheme();

    navigator_->push(context_.makeLoginScreen());
}

// dispose() runs on both holders first. The loop then ends when widget(0) returns null on the now
// empty stack.
MyApp::~MyApp() {
    if (gameData_) {
        gameData_->dispose();
    }
    themeProvider_.dispose();
    // Screens go before the holders they read.
    while (QWidget* screen = stack_->widget(0)) {
        stack_->removeWidget(screen);
        delete screen;
    }
    // The game-data holder is released only after every screen that could read it is gone.
    gameData_.reset();
}

void MyApp::show() {
    window_.show();
}

// The holder is built on the first call and reused after that. gameDataIfCreated() stays null
// until a screen asks for it.
SvgDataProvider& MyApp::gameData() {
    if (!gameData_) {
        gameData_ = std::make_unique<SvgDataProvider>(SvgDataProvider::Dependencies{
            .apiService = &ApiService::getInstance,
            .openPreferences = platform_.openPreferences,
            .connectivity = platform_.connectivity,
            .credentials = platform_.credentials,
            .navigateToLogin = [this] { navigateToLogin(); },
            .pollPeriod = platform_.pollPeriod,
        });
    }
    return *gameData_;
}

void MyApp::navigateToLogin() {
    // When the only screen is already a login screen, the call does nothing, so repeated sign-outs
    // do not rebuild it. Otherwise replaceAll leaves one fresh login screen.
    if (navigator_->depth() == 1 && qobject_cast<LoginScreen*>(navigator_->top())) {
        return;
    }
    navigator_->replaceAll(context_.makeLoginScreen());
}

// Only the Window colour changes. Because autoFillBackground was set in the constructor, the
// window actually paints it.
void MyApp::applyTheme() {
    QPalette palette = window_.palette();
    palette.setColor(QPalette::Window, theme_.current().background);
    window_.setPalette(palette);
}
