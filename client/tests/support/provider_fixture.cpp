/*
 * Gives holder tests their pieces: JSON builders for mark and prediction answers, and a fixture
 * that owns the scripted server, a temporary settings folder and a server client. makeProvider
 * wires a holder to them with recorded navigation, a fixed clock and waits that end at once.
 * makeReadyProvider also waits for the start-up reset line. breakStore and repairStore make the
 * settings folder unwritable and restore it.
 */
#include "provider_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <nlohmann/json.hpp>

#include "console_capture.h"
#include "platform/keychain_credential_store.h"
#include "setup_failure.h"

namespace {

const QString kKey = QStringLiteral("fixture_key_0123456789ab");
const QString kResetDone = QStringLiteral("All data cleared: cache and memory initialized");

const char* wordOf(QChar letter) {
    switch (letter.unicode()) {
        case 'P': return "Player";
        case 'B': return "Banker";
        case 'T': return "Tie";
        default: return "Unknown";
    }
}

}  // namespace

QByteArray marksJson(const QString& shoe, const QString& letters) {
    // ordered_json keeps keys in the order given, so the dumped text is the same every time.
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    // For shoe s and letters "BT" this gives {s, "1", Banker, B} then {s, "2", Tie, T}; positions
    // are strings counting from 1.
    for (qsizetype i = 0; i < letters.size(); ++i) {
        array.push_back({{"DataX", shoe.toStdString()},
                         {"DataY", std::to_string(i + 1)},
                         {"Type", wordOf(letters[i])},
                         {"Text", QString(letters[i]).toStdString()}});
    }
    return QByteArray::fromStdString(array.dump());
}

QByteArray marksJson(const QList<Mark>& marks) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Mark& mark : marks) {
        array.push_back(
            {{"DataX", mark.dataX}, {"DataY", mark.dataY}, {"Type", mark.type}, {"Text", mark.text}});
    }
    return QByteArray::fromStdString(array.dump());
}

QByteArray predictionsJson(const QStringList& strategies, double player) {
    nlohmann::ordered_json next = nlohmann::ordered_json::array();
    for (const QString& strategy : strategies) {
        next.push_back({{"strategy", strategy.toStdString()},
                        {"probabilities", {{"Player", player}, {"Banker", 1.0 - player}}}});
    }
    return QByteArray::fromStdString(
        nlohmann::ordered_json{{"nextPredictions", next}, {"history", nlohmann::ordered_json::array()}}
            .dump());
}

ProviderFixture::ProviderFixture()
    : settingsPath(folder.filePath(QStringLiteral("prefs/obrix-client.conf"))),
      api_(std::make_unique<ApiService>(
          ApiService::Endpoints{server.baseUrl(), server.baseUrl(), kKey},
          std::make_shared<KeychainCredentialStore>())) {
    // The prefs subfolder must exist for the settings file, and breakStore renames this folder.
    QDir(folder.path()).mkpath(QStringLiteral("prefs"));
}

ProviderFixture::~ProviderFixture() = default;

std::unique_ptr<SvgDataProvider> ProviderFixture::makeProvider(std::chrono::milliseconds pollPeriod) {
    auto ownedConnectivity = std::make_shared<SwitchableConnectivity>();
    // The holder's dependencies own the connectivity; the fixture keeps only a raw pointer,
    // replaced on each call.
    connectivity = ownedConnectivity.get();
    SvgDataProvider::Dependencies deps{
        .apiService = [this]() -> QCoro::Task<ApiService*> { co_return api_.get(); },
        .openPreferences =
            [this] { return std::make_unique<QSettings>(settingsPath, settingsFormat); },
        .connectivity = ownedConnectivity,
        .credentials = std::make_shared<KeychainCredentialStore>(),
        .navigateToLogin = [this] { ++navigations; },
        .clock = [this] { return now; },
        .wait = [this](std::chrono::milliseconds duration) -> QCoro::Task<> {
            // Waits are recorded and end at once, so a retry costs no real time; onWait runs
            // first, for example to repair the store.
            waits.append(duration);
            if (onWait) {
                onWait(duration);
            }
            co_return;
        },
        .pollPeriod = pollPeriod,
    };
    return std::make_unique<SvgDataProvider>(std::move(deps));
}

std::unique_ptr<SvgDataProvider> ProviderFixture::makeReadyProvider(std::chrono::milliseconds pollPeriod) {
    // Waits for the reset's own line, not the first notification: with a short poll period a
    // poll may notify first, and the reset would then wipe what that poll brought.
    ConsoleCapture console;
    auto provider = makeProvider(pollPeriod);
    if (!QTest::qWaitFor([&] { return console.contains(kResetDone); }, 10'000)) {
        FAIL_SETUP(QStringLiteral("the holder's start-up reset did not end within 10 s"));
    }
    return provider;
}

void ProviderFixture::serveMarks(const QByteArray& body) {
    server.respond("/api/svgdata", ScriptedResponse::json(200, body));
}

void ProviderFixture::servePredictions(const QByteArray& body, int status) {
    server.respond("/api/predict", ScriptedResponse::json(status, body));
}

// The store's folder is set aside and a plain file takes its name, so every write fails
// (for root too); repairing puts the folder, and the file in it, back.
void ProviderFixture::breakStore() {
    const QString prefs = folder.filePath(QStringLiteral("prefs"));
    QDir(folder.path()).rename(QStringLiteral("prefs"), QStringLiteral("prefs.aside"));
    QFile plain(prefs);
    // Opening for writing creates an empty plain file where the folder was.
    plain.open(QIODevice::WriteOnly);
}

void ProviderFixture::repairStore() {
    // The plain file goes first, since the rename back needs its name free.
    QFile::remove(folder.filePath(QStringLiteral("prefs")));
    QDir(folder.path()).rename(QStringLiteral("prefs.aside"), QStringLiteral("prefs"));
}
