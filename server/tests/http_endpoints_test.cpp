// The two listeners over real loopback HTTP: data with and without the right key, sign-in with
// good and bad bodies, guesses from many addresses held to an account's allowance, and requests
// that break the limits or the protocol.
#include <gtest/gtest.h>

#include <future>
#include <nlohmann/json.hpp>

#include "accounts/login_service.hpp"
#include "accounts/sqlite_account_store.hpp"
#include "accounts_test_support.hpp"
#include "baccarat/shuffle_random.hpp"
#include "http/endpoints.hpp"
#include "http/http_server.hpp"
#include "http_test_client.hpp"
#include "table/shoe_session.hpp"

namespace obrix::http {
namespace {

using nlohmann::json;
using obrix::testing::Answer;
using obrix::testing::HttpConnection;

constexpr const char* kKey = "test_data_key_123";
constexpr const char* kPassword = "correct horse battery";
const std::map<std::string, std::string> kJson = {
    {"Content-Type", "application/json; charset=utf-8"}};

class EndpointsTest : public ::testing::Test {
protected:
    EndpointsTest() {
        store.add(
            accounts::NewAccount{"minji", "01012345678",
                                 accounts::hash_password(kPassword, accounts::HashCost::minimal()),
                                 std::nullopt},
            0);
        auto random = baccarat::ShuffleRandom::from_seed(3);
        table::ShoeSession session("a1b2c3d4", baccarat::Shoe::shuffled(random));
        for (int i = 0; i < 15; ++i) {
            session.deal();
        }
        board.publish(session.snapshot());

        std::vector<ListenerSpec> listeners;
        for (auto& [name, router] : {std::pair{"login", login_router(service, telegram)},
                                     std::pair{"data", data_router(board, key)}}) {
            ListenerSpec spec;
            spec.name = name;
            spec.address = "127.0.0.1";
            spec.router = router;
            listeners.push_back(std::move(spec));
        }
        server = std::make_unique<HttpServer>(std::move(listeners), ServerLimits{},
                                              ServerThreads{.io = 2, .blocking = 1});
        server->start();
    }

    unsigned short login_port() const { return server->port(0); }
    unsigned short data_port() const { return server->port(1); }

    Answer post_login(const std::string& body,
                      const std::map<std::string, std::string>& headers = kJson) {
        HttpConnection connection(login_port());
        return connection.send("POST", "/api/login", headers, body);
    }

    static void expect_json_error(const Answer& answer, unsigned status) {
        EXPECT_EQ(answer.status, status) << answer.body;
        EXPECT_EQ(answer.header("Content-Type"), "application/json; charset=utf-8");
        const json body = json::parse(answer.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << answer.body;
        EXPECT_EQ(body["status"], "error");
        EXPECT_TRUE(body["message"].is_string());
    }

    obrix::testing::TemporaryFolder folder;
    accounts::SqliteAccountStore store{folder / "accounts.db"};
    accounts::PasswordVerifier verifier{accounts::HashCost::minimal()};
    accounts::TokenSigner signer{std::vector<unsigned char>(32, 1), std::chrono::hours(1)};
    accounts::LoginThrottle throttle;
    accounts::LoginService service{store, verifier, signer, throttle,
                                   [] { return std::chrono::system_clock::now(); }};
    TelegramIdHandler telegram{"obrix_help"};
    table::SnapshotBoard board;
    AccessKey key{kKey};
    std::unique_ptr<HttpServer> server;
};

TEST_F(EndpointsTest, DataWithTheRightKeyIsTheCurrentSnapshot) {
    HttpConnection connection(data_port());
    const Answer marks = connection.send("GET", "/api/svgdata", {{"X-API-Key", kKey}});
    EXPECT_EQ(marks.status, 200u);
    EXPECT_EQ(marks.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(marks.body, board.current()->marks_body);
    EXPECT_EQ(json::parse(marks.body).size(), 15u);
    EXPECT_TRUE(marks.keep_alive);

    // Same connection, as the client's poller keeps it.
    const Answer predictions = connection.send(
        "GET", "/api/predict", {{"X-API-Key", kKey}, {"Content-Type", "application/json"}});
    EXPECT_EQ(predictions.status, 200u);
    EXPECT_EQ(predictions.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(predictions.body, board.current()->predictions_body);

    board.publish(table::empty_snapshot());
    EXPECT_EQ(connection.send("GET", "/api/svgdata?x=1", {{"X-API-Key", kKey}}).body, "[]");
}

TEST_F(EndpointsTest, DataWithoutTheRightKeyIsRefused) {
    const std::vector<std::map<std::string, std::string>> attempts = {
        {},
        {{"X-API-Key", ""}},
        {{"X-API-Key", "wrong"}},
        {{"X-API-Key", std::string(kKey) + "4"}},
        {{"X-API-Key", "TEST_DATA_KEY_123"}},
        {{"Authorization", std::string("Bearer ") + kKey}},
    };
    for (const auto& headers : attempts) {
        for (const char* path : {"/api/svgdata", "/api/predict"}) {
            HttpConnection connection(data_port());
            const Answer answer = connection.send("GET", path, headers);
            SCOPED_TRACE(std::string(path) + " " +
                         (headers.empty() ? "no header" : headers.begin()->second));
            expect_json_error(answer, 401);
            EXPECT_EQ(answer.body.find("DataX"), std::string::npos);
        }
    }
}

TEST_F(EndpointsTest, SignInAnswers) {
    const Answer ok = post_login(R"({"username":"minji","password":"correct horse battery"})");
    ASSERT_EQ(ok.status, 200u) << ok.body;
    EXPECT_EQ(ok.header("Content-Type"), "application/json; charset=utf-8");
    // The token is a credential: no cache along the way may keep the answer.
    EXPECT_EQ(ok.header("Cache-Control"), "no-store");
    // Read in wire order: a sorted reader would put "status" first whatever was sent.
    const auto body = nlohmann::ordered_json::parse(ok.body);
    EXPECT_EQ(body.begin().key(), "status");
    EXPECT_EQ(body["status"], "success");
    EXPECT_TRUE(signer.verify(body["token"].get<std::string>(), std::chrono::system_clock::now())
                    .has_value());

    const Answer by_phone =
        post_login(R"({"username":"010-1234-5678","password":"correct horse battery"})");
    EXPECT_EQ(by_phone.status, 200u);

    const Answer wrong = post_login(R"({"username":"minji","password":"nope nope"})");
    const Answer unknown = post_login(R"({"username":"nobody","password":"nope nope"})");
    expect_json_error(wrong, 401);
    EXPECT_EQ(wrong.body, unknown.body) << "the same answer for both";

    store.set_disabled("minji", true, 0);
    expect_json_error(post_login(R"({"username":"minji","password":"correct horse battery"})"),
                      403);
}

TEST_F(EndpointsTest, RepeatedFailuresGetAKoreanSentenceAndRetryAfter) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(post_login(R"({"username":"minji","password":"guess"})").status, 401u);
    }
    const Answer blocked = post_login(R"({"username":"minji","password":"correct horse battery"})");
    expect_json_error(blocked, 429);
    const std::string message = json::parse(blocked.body)["message"];
    EXPECT_NE(message.find("로그인 시도가 너무 많습니다."), std::string::npos) << message;
    EXPECT_FALSE(blocked.header("Retry-After").empty());
}

// Guesses at one account from thirty addresses at once, each address far under its own limit:
// the account's allowance for addresses it has not signed in from is charged before any
// password is checked, so no more are checked than its burst and one a second after it, and
// the rest are refused; its owner, at the address they signed in from before, is let through
// at once meanwhile.
TEST_F(EndpointsTest, GuessesAtOneAccountFromManyAddressesAreHeldToItsAllowance) {
    const auto& allowance = throttle.policy().allowance;  // five at once, then one a second
    const std::string right = R"({"username":"minji","password":"correct horse battery"})";
    const auto sign_in = [&](const std::string& body, const std::string& source) {
        HttpConnection connection(login_port(), source);
        return connection.send("POST", "/api/login", kJson, body);
    };
    ASSERT_EQ(sign_in(right, "127.0.0.50").status, 200u) << "the owner's earlier sign-in";

    constexpr int kGuesses = 30;
    const auto checks_before = verifier.checks();
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::future<std::pair<Answer, std::chrono::steady_clock::time_point>>> guesses;
    for (int i = 0; i < kGuesses; ++i) {
        guesses.push_back(std::async(std::launch::async, [&, i] {
            const Answer answer =
                sign_in(R"({"username":"minji","password":"guess )" + std::to_string(i) + R"("})",
                        "127.0.1." + std::to_string(i + 1));
            return std::pair{answer, std::chrono::steady_clock::now()};
        }));
    }
    // Meanwhile the owner, from their own address.
    const Answer owner = sign_in(right, "127.0.0.50");
    const auto owner_answered = std::chrono::steady_clock::now();

    std::map<unsigned, int> statuses;
    auto last_guess_answered = started;
    for (auto& guess : guesses) {
        const auto [answer, at] = guess.get();
        ++statuses[answer.status];
        last_guess_answered = std::max(last_guess_answered, at);
        if (answer.status == 429u) {
            EXPECT_GE(std::stoi(answer.header("Retry-After")), 1) << answer.body;
        } else {
            EXPECT_EQ(answer.status, 401u) << answer.body;
        }
    }
    const auto elapsed = last_guess_answered - started;
    const auto guess_checks = static_cast<long>(verifier.checks() - checks_before) - 1;
    const long allowed =
        allowance.burst + 1 + static_cast<long>(elapsed / allowance.spacing);  // at any pace
    EXPECT_EQ(guess_checks, statuses[401u]) << "every guess answered 401 was checked";
    EXPECT_LE(guess_checks, allowed) << "checked " << guess_checks << " guesses in "
                                     << std::chrono::duration<double>(elapsed).count() << " s";
    EXPECT_GT(statuses[429u], 0) << "the guesses beyond the allowance were refused";
    EXPECT_EQ(owner.status, 200u) << owner.body;
    EXPECT_LT(owner_answered, last_guess_answered)
        << "the owner waited for the guesses held back before them";
}

TEST_F(EndpointsTest, BadSignInBodiesGetAClearMessage) {
    struct Case {
        std::string body;
        unsigned status;
        std::string mentions;
    };
    const std::vector<Case> cases = {
        {"", 400, "JSON"},
        {"{", 400, "JSON"},
        {"username=minji&password=x", 400, "JSON"},
        {R"(["minji","x"])", 400, "객체"},
        {R"("minji")", 400, "객체"},
        {R"({"password":"x"})", 400, "username"},
        {R"({"username":"minji"})", 400, "password"},
        {R"({"username":null,"password":"x"})", 400, "username"},
        {R"({"username":"minji","password":12345678})", 400, "password"},
        {R"({"username":["minji"],"password":"x"})", 400, "username"},
        {"{\"username\":\"\xC3\x28\",\"password\":\"x\"}", 400, "JSON"},  // broken UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const Answer answer = post_login(c.body);
        expect_json_error(answer, c.status);
        EXPECT_NE(answer.body.find(c.mentions), std::string::npos) << answer.body;
    }
    expect_json_error(
        post_login(R"({"username":"minji","password":"x"})", {{"Content-Type", "text/plain"}}),
        415);
}

TEST_F(EndpointsTest, OversizedRequestsAreRefusedAndTheServerCarriesOn) {
    const std::string big_password(20 * 1024, 'x');
    HttpConnection too_big(login_port());
    const Answer answer = too_big.send(
        "POST", "/api/login", kJson, R"({"username":"minji","password":")" + big_password + "\"}");
    expect_json_error(answer, 413);
    EXPECT_FALSE(answer.keep_alive);
    EXPECT_TRUE(too_big.closed_by_server());

    HttpConnection chunked(login_port());
    std::string request =
        "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 10; ++i) {
        request += "400\r\n" + std::string(1024, 'a') + "\r\n";
    }
    expect_json_error(chunked.send_raw(request), 413);

    HttpConnection huge_headers(data_port());
    expect_json_error(
        huge_headers.send("GET", "/api/svgdata",
                          {{"X-API-Key", kKey}, {"X-Padding", std::string(16 * 1024, 'p')}}),
        431);

    HttpConnection after(data_port());
    EXPECT_EQ(after.send("GET", "/api/svgdata", {{"X-API-Key", kKey}}).status, 200u);
}

TEST_F(EndpointsTest, BrokenRequestsGetA400AndAClosedConnection) {
    for (const std::string& raw :
         {std::string("GARBAGE\r\n\r\n"), std::string("GET /api/svgdata HTTP/9.9\r\n\r\n"),
          std::string("GET /api/svgdata HTTP/1.1\r\nBad Header\r\n\r\n"),
          std::string("POST /api/login HTTP/1.1\r\nContent-Length: "
                      "nope\r\n\r\n")}) {
        SCOPED_TRACE(raw);
        HttpConnection connection(login_port());
        expect_json_error(connection.send_raw(raw), 400);
        EXPECT_TRUE(connection.closed_by_server());
    }
    HttpConnection after(login_port());
    EXPECT_EQ(after.send("GET", "/api/telegram-id").status, 200u);
}

TEST_F(EndpointsTest, UnknownPathsAndMethods) {
    HttpConnection login(login_port());
    expect_json_error(login.send("GET", "/api/svgdata", {{"X-API-Key", kKey}}), 404);
    const Answer get_login = login.send("GET", "/api/login");
    expect_json_error(get_login, 405);
    EXPECT_EQ(get_login.header("Allow"), "POST");

    HttpConnection data(data_port());
    expect_json_error(data.send("POST", "/api/login", kJson, "{}"), 404);
    expect_json_error(data.send("DELETE", "/api/predict", {{"X-API-Key", kKey}}), 405);
    expect_json_error(data.send("GET", "/", {{"X-API-Key", kKey}}), 404);
}

// HEAD gets what GET would, headers and length included, without the body; a HEAD answer that
// carried a body would be read as the start of the next answer.
TEST_F(EndpointsTest, HeadAnswersEveryGetRouteWithNoBodyAndTheConnectionStaysInStep) {
    struct Case {
        unsigned short port;
        const char* path;
        bool with_key;
    };
    const std::vector<Case> cases = {
        {data_port(), "/api/svgdata", true},  {data_port(), "/api/predict", true},
        {data_port(), "/api/svgdata", false}, {login_port(), "/api/telegram-id", false},
        {login_port(), "/api/login", false},  {login_port(), "/nowhere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.with_key ? " with the key" : ""));
        const std::string key_header =
            c.with_key ? std::string("X-API-Key: ") + kKey + "\r\n" : std::string();
        HttpConnection get_connection(c.port);
        const Answer get = get_connection.send_raw(
            std::string("GET ") + c.path + " HTTP/1.1\r\nHost: x\r\n" + key_header + "\r\n");
        HttpConnection connection(c.port);
        const Answer head = connection.send_raw(
            std::string("HEAD ") + c.path + " HTTP/1.1\r\nHost: x\r\n" + key_header + "\r\n", true);
        EXPECT_EQ(head.status, get.status);
        EXPECT_TRUE(head.keep_alive);
        EXPECT_EQ(head.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(head.header("Content-Length"), std::to_string(get.body.size()))
            << "the length the GET got";
        EXPECT_EQ(head.header("Allow"), get.header("Allow"));
        const Answer next = connection.send("GET", "/api/telegram-id");
        EXPECT_EQ(next.status, c.port == data_port() ? 404u : 200u) << next.body;
        EXPECT_TRUE(json::parse(next.body, nullptr, false).is_object()) << next.body;
    }
}

TEST_F(EndpointsTest, AllowNamesHeadBesideEveryGet) {
    struct Case {
        unsigned short port;
        const char* method;
        const char* path;
        const char* allow;
    };
    const std::vector<Case> cases = {
        {data_port(), "POST", "/api/svgdata", "GET, HEAD"},
        {data_port(), "DELETE", "/api/predict", "GET, HEAD"},
        {login_port(), "PUT", "/api/telegram-id", "GET, HEAD"},
        {login_port(), "GET", "/api/login", "POST"},
        {login_port(), "HEAD", "/api/login", "POST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        HttpConnection connection(c.port);
        const Answer refused = connection.send_raw(
            std::string(c.method) + " " + c.path + " HTTP/1.1\r\nHost: x\r\nX-API-Key: " + kKey +
                "\r\nContent-Length: 0\r\n\r\n",
            std::string(c.method) == "HEAD");
        EXPECT_EQ(refused.status, 405u);
        EXPECT_EQ(refused.header("Allow"), c.allow);
    }
}

TEST_F(EndpointsTest, TelegramIdComesFromTheSetting) {
    HttpConnection connection(login_port());
    const Answer answer = connection.send("GET", "/api/telegram-id");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_EQ(answer.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(answer.body, R"({"telegram_id":"obrix_help"})");
}

TEST_F(EndpointsTest, HttpOneZeroClientsGetTheirConnectionClosed) {
    HttpConnection connection(data_port());
    const Answer answer = connection.send_raw(
        std::string("GET /api/svgdata HTTP/1.0\r\nX-API-Key: ") + kKey + "\r\n\r\n");
    EXPECT_EQ(answer.status, 200u);
    EXPECT_TRUE(connection.closed_by_server());
}

}  // namespace
}  // namespace obrix::http
