// Builds a real game-data holder for tests: its server client talks to a scripted loopback
// server, its preferences store is a QSettings file in a temporary folder, its credential
// storage is the real keyring, and its navigation and retry waits are recorded.
#pragma once

#include <QList>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

#include "models/local_time.h"
#include "platform/connectivity.h"
#include "providers/svg_data_provider.h"
#include "scripted_http_server.h"
#include "services/api_service.h"

// The system's connectivity cannot be switched off in a test; this one can.
class SwitchableConnectivity final : public Connectivity {
public:
    bool connected = true;
    bool isConnected() override { return connected; }
};

struct Mark {
    const char* dataX;
    const char* dataY;
    const char* type;
    const char* text;
};

// A JSON array of marks, e.g. marksJson("shoe1", "BBPT") gives four marks of shoe "shoe1" whose
// letters are B, B, P, T (and the matching words), positions 1 to 4.
QByteArray marksJson(const QString& shoe, const QString& letters);
QByteArray marksJson(const QList<Mark>& marks);

// A prediction answer with one prediction per strategy name, maps {"Player": p, "Banker": 1 - p}.
QByteArray predictionsJson(const QStringList& strategies, double player = 0.6);

class ProviderFixture {
public:
    ProviderFixture();
    ~ProviderFixture();

    ScriptedHttpServer server;
    SwitchableConnectivity* connectivity = nullptr;  // owned by the holder's dependencies
    QTemporaryDir folder;
    QString settingsPath;
    // The store's file format; a test may register its own to watch the writes.
    QSettings::Format settingsFormat = QSettings::IniFormat;
    int navigations = 0;
    QList<std::chrono::milliseconds> waits;
    Timestamp now = Timestamp(std::chrono::microseconds(1'740'805'509'120'000));
    // Called on every retry wait before it completes; lets a test repair the store.
    std::function<void(std::chrono::milliseconds)> onWait;

    // The holder; its poll timer is slow unless a period is given, so tests drive polls.
    std::unique_ptr<SvgDataProvider> makeProvider(
        std::chrono::milliseconds pollPeriod = std::chrono::hours(1));
    // The same, returned once its start-up reset has finished.
    std::unique_ptr<SvgDataProvider> makeReadyProvider(
        std::chrono::milliseconds pollPeriod = std::chrono::hours(1));

    // Serves the marks answer (status 200) for every poll from now on.
    void serveMarks(const QByteArray& body);
    void servePredictions(const QByteArray& body, int status = 200);

    QSettings settings() const { return QSettings(settingsPath, settingsFormat); }
    // Points the store at a path that cannot be written (its folder is a plain file), or back.
    void breakStore();
    void repairStore();

    ApiService& api() { return *api_; }

private:
    std::unique_ptr<ApiService> api_;
};
