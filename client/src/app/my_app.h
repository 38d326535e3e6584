// The root of the client: the main window with its screen stack, the theme holder and the
// theme in force, and the game-data holder, created when the dashboard first needs it. Both
// holders live as long as the application.
#pragma once

#include <QObject>
#include <QSettings>
#include <QStackedWidget>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "navigation/app_context.h"
#include "navigation/navigator.h"
#include "theme/animated_theme.h"
#include "theme/theme_provider.h"

class Connectivity;
class FocusRing;
class CredentialStore;
class LinkHandler;
class SvgDataProvider;

class MyApp : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "OBRIX 예측기-2025";

    // The platform the application runs on; tests hand in their own.
    struct Platform {
        std::shared_ptr<CredentialStore> credentials;
        std::function<std::unique_ptr<QSettings>()> openPreferences;
        std::shared_ptr<Connectivity> connectivity;
        std::shared_ptr<LinkHandler> links;
        QString telegramLinkPrefix;
        std::chrono::milliseconds pollPeriod{1000};

        static Platform system();
    };

    explicit MyApp(Platform platform, QObject* parent = nullptr);
    ~MyApp() override;

    QWidget& window() { return window_; }
    Navigator& navigator() { return *navigator_; }
    ThemeProvider& themeProvider() { return themeProvider_; }
    FocusRing& focusRing() { return *focusRing_; }
    AnimatedTheme& theme() { return theme_; }
    const AppContext& context() const { return context_; }
    // The game-data holder if a screen has asked for it yet.
    SvgDataProvider* gameDataIfCreated() const { return gameData_.get(); }

    void show();

private:
    SvgDataProvider& gameData();
    void navigateToLogin();
    void applyTheme();

    Platform platform_;
    ThemeProvider themeProvider_;
    AnimatedTheme theme_;
    QWidget window_;
    QStackedWidget* stack_;
    Navigator* navigator_;
    FocusRing* focusRing_ = nullptr;
    AppContext context_;
    std::unique_ptr<SvgDataProvider> gameData_;
};
