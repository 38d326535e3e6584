// What every screen may reach of the application: navigation, the two holders, the theme in
// force and the link handler. Built by MyApp and handed to each screen it creates.
#pragma once

#include <QString>
#include <functional>

class AnimatedTheme;
class LinkHandler;
class Navigator;
class QWidget;
class SvgDataProvider;
class ThemeProvider;

struct AppContext {
    Navigator* navigator = nullptr;
    ThemeProvider* themeProvider = nullptr;
    AnimatedTheme* theme = nullptr;
    LinkHandler* links = nullptr;
    QString telegramLinkPrefix;
    // The game-data holder, created on its first use.
    std::function<SvgDataProvider&()> gameData;
    std::function<QWidget*()> makeLoginScreen;
    std::function<QWidget*()> makeDashboardScreen;
};
