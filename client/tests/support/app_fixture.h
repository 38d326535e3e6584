// A whole client for screen tests: MyApp on a scripted loopback server, a settings file in a
// temporary folder, the real keyring (behind a switch that can make it refuse), and a link
// handler that records instead of opening a browser.
#pragma once

#include <QList>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include "app/my_app.h"
#include "platform/link_handler.h"
#include "provider_fixture.h"
#include "scripted_http_server.h"
#include "switchable_credential_store.h"

class RecordingLinkHandler final : public LinkHandler {
public:
    bool launchable = true;
    QList<QUrl> checked;
    QList<QUrl> launched;

    bool canLaunch(const QUrl& url) override {
        checked.append(url);
        return launchable;
    }
    bool launch(const QUrl& url) override {
        launched.append(url);
        return true;
    }
};

class AppFixture {
public:
    // The support id and sign-in answers are scripted before the app starts, since the login
    // screen asks for the support id at once.
    AppFixture();
    ~AppFixture();

    ScriptedHttpServer server;
    QTemporaryDir folder;
    std::shared_ptr<RecordingLinkHandler> links = std::make_shared<RecordingLinkHandler>();
    std::shared_ptr<SwitchableConnectivity> connectivity = std::make_shared<SwitchableConnectivity>();
    // The one storage that the server client and the game-data holder both reach, as in the
    // real client.
    std::shared_ptr<SwitchableCredentialStore> credentials =
        std::make_shared<SwitchableCredentialStore>();

    // Builds and shows the application; waits until the login form is up.
    MyApp& start(std::chrono::milliseconds pollPeriod = std::chrono::hours(1));
    MyApp& app() { return *app_; }

private:
    std::unique_ptr<MyApp> app_;
};
