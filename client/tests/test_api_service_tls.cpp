// The login and data server client over HTTPS against the real obrix-server, serving a
// certificate from an authority made for this run: with that authority added to the client's
// TLS configuration it signs in and polls; without it, it refuses to talk at all.
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "await_task.h"
#include "platform/keychain_credential_store.h"
#include "services/api_service.h"
#include "services/failures.h"
#include "test_certificates.hpp"

namespace {

const QString kKey = QStringLiteral("tls_test_key_for_loopback");
const QString kPassword = QStringLiteral("demo password 1");

}  // namespace

class TestApiServiceTls : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    obrix::testing::TestCertificates certificates;
    QProcess server;
    QString loginUrl;
    QString dataUrl;
    QSslConfiguration systemConfiguration;

    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    std::unique_ptr<ApiService> makeApi() {
        return std::make_unique<ApiService>(ApiService::Endpoints{loginUrl, dataUrl, kKey},
                                            std::make_shared<KeychainCredentialStore>());
    }

    // The client's TLS configuration: the system's authorities, plus the test's if `trusted`.
    void trustTestAuthority(bool trusted) {
        QSslConfiguration configuration = systemConfiguration;
        if (trusted) {
            configuration.addCaCertificates(QSslCertificate::fromData(
                QByteArray::fromStdString(certificates.authority_pem), QSsl::Pem));
        }
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid());
        certificates = obrix::testing::make_test_certificates();
        certificates.write_to(folder.path().toStdString());
        systemConfiguration = QSslConfiguration::defaultConfiguration();

        QProcess add;
        add.start(QStringLiteral(OBRIX_SERVER_EXE),
                  {"user", "add", "demo", "--password-stdin", "--db", path("accounts.db")});
        QVERIFY(add.waitForStarted());
        add.write((kPassword + "\n").toUtf8());
        add.closeWriteChannel();
        QVERIFY(add.waitForFinished(30'000));
        QCOMPARE(add.exitCode(), 0);

        server.start(
            QStringLiteral(OBRIX_SERVER_EXE),
            {"serve", "--login-listen", "127.0.0.1:0", "--data-listen", "127.0.0.1:0", "--db",
             path("accounts.db"), "--api-key", kKey, "--tls-cert", path("server.pem"), "--tls-key",
             path("server.key"), "--seed", "5", "--start-hands", "12", "--hand-interval", "0.2"});
        QVERIFY(server.waitForStarted());
        QByteArray line;
        QDeadlineTimer deadline(30'000);
        while (!line.contains('\n') && !deadline.hasExpired() &&
               server.state() == QProcess::Running) {
            server.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            line += server.readAllStandardOutput();
        }
        const auto found =
            QRegularExpression(
                R"(login (https://127\.0\.0\.1:\d+), data (https://127\.0\.0\.1:\d+))")
                .match(QString::fromUtf8(line));
        QVERIFY2(found.hasMatch(), line.constData());
        loginUrl = found.captured(1);
        dataUrl = found.captured(2);
        awaitTask(KeychainCredentialStore().remove(QStringLiteral("jwt_token")));
    }

    void cleanup() { QSslConfiguration::setDefaultConfiguration(systemConfiguration); }

    void cleanupTestCase() {
        server.terminate();  // SIGTERM: the server stops politely and exits with 0
        QVERIFY(server.waitForFinished(30'000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
    }

    void signsInAndPollsOverHttpsTrustingTheTestAuthority() {
        trustTestAuthority(true);
        const auto api = makeApi();
        const LoginResult signedIn = awaitTask(api->login(QStringLiteral("demo"), kPassword));
        QCOMPARE(signedIn.status, QStringLiteral("success"));
        QVERIFY(!signedIn.token.isEmpty());
        QCOMPARE(awaitTask(api->getTelegramId()), QStringLiteral("obrix_support"));
        for (int poll = 0; poll < 3; ++poll) {
            const ApiResponse marks = awaitTask(api->fetchSvgData());
            QCOMPARE(marks.statusCode, 200);
            QVERIFY2(marks.body.count(QStringLiteral("\"DataY\"")) >= 12, qPrintable(marks.body));
        }
    }

    // The server's certificate is checked: a client that does not know the authority stops at
    // the handshake, and the password never leaves it. The failure must be the certificate's,
    // on the same server that the trusting client talks to, not a refused connection or a
    // handshake the client could not even begin.
    void refusesTheServerWithoutTheTestAuthority() {
        trustTestAuthority(false);
        const auto api = makeApi();
        const auto failure = [](const std::function<void()>& call) -> QString {
            try {
                call();
            } catch (const TransportError& error) {
                return failureText(error);
            }
            return QStringLiteral("<no failure>");
        };
        const QString login =
            failure([&] { awaitTask(api->login(QStringLiteral("demo"), kPassword)); });
        const QString poll = failure([&] { awaitTask(api->fetchSvgData()); });
        for (const QString& text : {login, poll}) {
            QVERIFY2(text.startsWith(QStringLiteral("SSL handshake failed")) &&
                         text.contains(QStringLiteral("certificate")),
                     qPrintable(text));
        }
        trustTestAuthority(true);
        QCOMPARE(awaitTask(makeApi()->fetchSvgData()).statusCode, 200);
    }
};

QTEST_GUILESS_MAIN(TestApiServiceTls)
#include "test_api_service_tls.moc"
