// A listener serving HTTPS: it answers over TLS 1.2 and newer with the certificate it was given,
// refuses older versions and plain text without harm to anyone else, holds a silent client no
// longer than a slow request, and will not start with files it cannot use.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <chrono>
#include <string>

#include "accounts_test_support.hpp"
#include "http/http_server.hpp"
#include "http_test_client.hpp"
#include "test_certificates.hpp"
#include "tls_test_client.hpp"

namespace obrix::http {
namespace {

using obrix::testing::RawConnection;
using obrix::testing::TlsConnection;

// Longer than the 1 s request time set in one test, so a close at that time passes while a
// connection held open indefinitely fails.
constexpr std::chrono::seconds kPatience{10};

class TlsListener : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Certificates are made once for the whole suite because tests only read them; SetUp
        // writes them into each test's own folder.
        certificates = new testing::TestCertificates(testing::make_test_certificates());
    }
    // Frees what SetUpTestSuite allocated with new.
    static void TearDownTestSuite() { delete certificates; }

    void SetUp() override { certificates->write_to(folder.path()); }

    std::unique_ptr<HttpServer> start(TlsFiles files, ServerLimits limits = {}) {
        Router router;
        router.add("GET", "/fine", Work::Quick,
                   [](const Request&) { return json_reply(200, R"({"ok":true})"); });
        std::vector<ListenerSpec> listeners;
        ListenerSpec spec;
        spec.name = "secure";
        spec.address = "127.0.0.1";
        spec.router = std::move(router);
        spec.tls = std::move(files);
        listeners.push_back(std::move(spec));
        auto server = std::make_unique<HttpServer>(std::move(listeners), limits,
                                                   ServerThreads{.io = 1, .blocking = 1});
        server->start();
        return server;
    }
    // The server's certificate and its matching key, as written by SetUp.
    TlsFiles good_files() const { return {folder / "server.pem", folder / "server.key"}; }

    static inline testing::TestCertificates* certificates = nullptr;
    testing::TemporaryFolder folder;
};

TEST_F(TlsListener, AnswersOverTlsTwelveOrNewerOnAKeptAliveConnection) {
    const auto server = start(good_files());
    // port(0) is the first and only listener's port; the client trusts only the test authority, so
    // the handshake also checks the server's chain.
    TlsConnection connection(server->port(0), certificates->authority_pem);
    EXPECT_GE(connection.version(), TLS1_2_VERSION);
    // Three requests over one connection show that it stays open between them.
    for (int request = 0; request < 3; ++request) {
        const auto answer = connection.send("GET", "/fine");
        EXPECT_EQ(answer.status, 200u);
        EXPECT_EQ(answer.body, R"({"ok":true})");
        EXPECT_TRUE(answer.keep_alive);
    }
}

// The OpenSSL reason of a failed handshake, 0 when it succeeded.
int handshake_failure(unsigned short port, const std::string& authority, int highest_version) {
    // The constructor performs the handshake, so reaching the return means it succeeded.
    try {
        TlsConnection connection(port, authority, highest_version);
        return 0;
    } catch (const boost::system::system_error& error) {
        // Any other error, such as a refused connection, is recorded as a failure and returns -1,
        // so it cannot pass as a reason.
        if (error.code().category() != boost::asio::error::get_ssl_category()) {
            ADD_FAILURE() << "not a TLS failure: " << error.what();
            return -1;
        }
        // The error code's value holds the packed OpenSSL error; ERR_GET_REASON extracts the part
        // that matches the SSL_R_ constants.
        return ERR_GET_REASON(static_cast<unsigned long>(error.code().value()));
    }
}

// An old client is turned away by the server itself: its handshake ends in the server's
// protocol-version alert, not in a refusal of the client's own, and the same client offering
// TLS 1.2 gets in.
TEST_F(TlsListener, OlderClientsAndPlainTextAreTurnedAwayAndOthersServedOn) {
    const auto server = start(good_files());
    const unsigned short port = server->port(0);
    // highest_version caps what the client offers, so these clients offer only TLS 1.0 or 1.1.
    for (const int old_version : {TLS1_VERSION, TLS1_1_VERSION}) {
        EXPECT_EQ(handshake_failure(port, certificates->authority_pem, old_version),
                  SSL_R_TLSV1_ALERT_PROTOCOL_VERSION)
            << std::hex << old_version;
    }
    EXPECT_EQ(handshake_failure(port, certificates->authority_pem, TLS1_2_VERSION), 0);
    // A plain HTTP request, 3000 bytes of 'A' ending a header block, and a 10-byte binary string.
    for (const std::string& plain :
         {std::string("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n"), std::string(3000, 'A') + "\r\n\r\n",
          std::string("\x16\x03\x01\x00\x05hello", 10)}) {
        RawConnection connection(port);
        connection.send(plain);
        // Each must be closed, and nothing resembling an HTTP answer may come back.
        EXPECT_TRUE(connection.closed_within(kPatience));
        EXPECT_EQ(connection.received.find("HTTP/1.1"), std::string::npos)
            << "no plain-text answer: " << connection.received;
    }
    // A fresh TLS client afterwards shows that the bad connections left the listener serving.
    TlsConnection after(port, certificates->authority_pem);
    EXPECT_EQ(after.send("GET", "/fine").status, 200u);
}

TEST_F(TlsListener, AClientThatNeverShakesHandsIsClosedAtTheRequestTime) {
    // Idle time is 30 s and request time 1 s: closing within kPatience shows that a client that
    // never starts a handshake is held to the request time.
    const auto server = start(good_files(), {.idle_timeout = std::chrono::seconds(30),
                                             .request_timeout = std::chrono::seconds(1)});
    RawConnection silent(server->port(0));
    EXPECT_TRUE(silent.closed_within(kPatience)) << "held beyond " << kPatience.count() << " s";
}

TEST_F(TlsListener, UnusableFilesStopTheStartNamingTheFile) {
    struct Case {
        const char* name;
        const char* certificate;
        const char* key;
        const char* named;  // the file the error must name
    };
    for (const Case& c :
         {Case{"no certificate file", "missing.pem", "server.key", "missing.pem"},
          Case{"no key file", "server.pem", "missing.key", "missing.key"},
          Case{"a key for another certificate", "server.pem", "stranger.key", "stranger.key"},
          Case{"a key given as the certificate", "server.key", "server.key", "server.key"}}) {
        SCOPED_TRACE(c.name);
        try {
            // If start wrongly succeeds, the returned server is dropped at once and only the
            // failure is recorded.
            start({folder / c.certificate, folder / c.key});
            ADD_FAILURE() << "started";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace obrix::http
