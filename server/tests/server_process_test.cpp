// The obrix-server executable as a user runs it: account commands on a real database, and
// `serve` listening (over TLS too), answering, keeping secrets out of its log, holding its memory
// against endless chunked requests, living through a closed log pipe and stopping politely on a
// signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "accounts/password_hasher.hpp"
#include "accounts/sqlite_account_store.hpp"
#include "accounts_test_support.hpp"
#include "http_test_client.hpp"
#include "metrics_text.hpp"
#include "process_support.hpp"
#include "test_certificates.hpp"
#include "tls_test_client.hpp"

namespace obrix {
namespace {

using testing::run;

class ServerProcessTest : public ::testing::Test {
protected:
    std::vector<std::string> command(std::vector<std::string> args) const {
        args.insert(args.begin(), OBRIX_SERVER_EXE);
        return args;
    }
    std::vector<std::string> env() const {
        return {"HOME=" + folder.path().string(), "PATH=/usr/bin:/bin"};
    }
    // `serve` on free loopback ports with the test's database, then `extra`.
    std::vector<std::string> serve_args(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args = {"serve",         "--login-listen", "127.0.0.1:0",
                                         "--data-listen", "127.0.0.1:0",    "--db",
                                         db.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    testing::Finished user(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), "user");
        args.push_back("--db");
        args.push_back(db.string());
        return run(command(args), input, env());
    }

    // The server's ports from its first line, `scheme` being http or https.
    static std::pair<unsigned short, unsigned short> ports(testing::ChildProcess& server,
                                                           const std::string& scheme = "http") {
        const std::string line = server.read_line();
        std::smatch found;
        if (!std::regex_search(line, found,
                               std::regex("login " + scheme + R"(://127\.0\.0\.1:(\d+), data )" +
                                          scheme + R"(://127\.0\.0\.1:(\d+))"))) {
            ADD_FAILURE() << "no listening line: " << line;
            return {0, 0};
        }
        return {static_cast<unsigned short>(std::stoi(found[1])),
                static_cast<unsigned short>(std::stoi(found[2]))};
    }

    testing::TemporaryFolder folder;
    std::filesystem::path db = folder / "accounts.db";
};

constexpr std::chrono::seconds kPatience{10};
const std::string kSignIn = R"({"username":"demo","password":"demo password 1"})";

std::string login_request(const std::string& body) {
    return "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(ServerProcessTest, AccountCommandsForScripts) {
    EXPECT_EQ(user({"show", "demo"}).status, 1) << "no such account yet";

    const auto added =
        user({"add", "demo", "--phone", "010-5555-0101", "--password-stdin"}, "demo password 1\n");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(user({"show", "demo"}).status, 0);
    EXPECT_EQ(user({"show", "01055550101"}).status, 0) << "found by phone as well";

    EXPECT_EQ(user({"add", "DEMO", "--password-stdin"}, "another password\n").status, 1);
    EXPECT_EQ(user({"add", "short", "--password-stdin"}, "short\n").status, 2);
    EXPECT_EQ(user({"add", "nopass", "--password-stdin"}, "").status, 2);

    EXPECT_EQ(user({"expire", "demo", "2031-05-01"}).status, 0);
    EXPECT_EQ(user({"disable", "demo"}).status, 0);
    const auto shown = user({"show", "demo"});
    EXPECT_NE(shown.out.find("state:   disabled"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("expires: 2031-05-02 00:00:00Z"), std::string::npos) << shown.out;

    EXPECT_EQ(user({"enable", "demo"}).status, 0);
    EXPECT_EQ(user({"expire", "demo", "never"}).status, 0);
    EXPECT_EQ(user({"passwd", "demo", "--password-stdin"}, "a new password\n").status, 0);
    EXPECT_EQ(user({"disable", "ghost"}).status, 1);

    const auto listed = user({"list"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("demo"), std::string::npos);
    EXPECT_NE(listed.out.find("01055550101"), std::string::npos);
    EXPECT_NE(listed.out.find("active"), std::string::npos);
    EXPECT_EQ(listed.out.find("password"), std::string::npos);
}

TEST_F(ServerProcessTest, ServeListensAnswersAndStopsOnSigterm) {
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, "demo password 1\n").status, 0);
    const std::string key = "process_test_key_42";
    testing::ChildProcess server(
        command(serve_args({"--api-key", key, "--hand-interval", "0.2", "--shoe-break", "0.5",
                            "--seed", "7", "--start-hands", "12"})),
        env());
    const std::string line = server.read_line();
    std::smatch ports;
    ASSERT_TRUE(std::regex_search(line, ports,
                                  std::regex(R"(login http://127\.0\.0\.1:(\d+), data )"
                                             R"(http://127\.0\.0\.1:(\d+))")))
        << line;
    const auto login_port = static_cast<unsigned short>(std::stoi(ports[1]));
    const auto data_port = static_cast<unsigned short>(std::stoi(ports[2]));

    testing::HttpConnection data(data_port);
    const auto marks = data.send("GET", "/api/svgdata", {{"X-API-Key", key}});
    EXPECT_EQ(marks.status, 200u);
    EXPECT_GE(nlohmann::json::parse(marks.body).size(), 12u);

    testing::HttpConnection login(login_port);
    const auto signed_in =
        login.send("POST", "/api/login", {{"Content-Type", "application/json; charset=utf-8"}},
                   R"({"username":"demo","password":"demo password 1"})");
    ASSERT_EQ(signed_in.status, 200u) << signed_in.body;
    const std::string token = nlohmann::json::parse(signed_in.body)["token"];
    EXPECT_EQ(login
                  .send("POST", "/api/login", {{"Content-Type", "application/json"}},
                        R"({"username":"demo","password":"wrong password"})")
                  .status,
              401u);

    server.signal(SIGTERM);
    const testing::Finished finished = server.wait();
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_NE(finished.out.find("obrix-server: stopped"), std::string::npos);
    EXPECT_NE(finished.err.find("sign-in of account 1"), std::string::npos) << finished.err;
    EXPECT_NE(finished.err.find("info listening: login http://127.0.0.1:"), std::string::npos)
        << "the log says so too";
    for (const std::string& secret :
         {key, token, std::string("demo password 1"), std::string("wrong password")}) {
        EXPECT_EQ(finished.err.find(secret), std::string::npos) << "leaked into the log";
        EXPECT_EQ(finished.out.find(secret), std::string::npos) << "leaked onto stdout";
    }
}

// A service started with nothing but a state folder's paths in its environment makes the
// database, the token secret and the access key there, each readable by its owner only.
TEST_F(ServerProcessTest, FirstStartMakesItsStateFilesPrivate) {
    const auto state = folder / "state";
    std::vector<std::string> service_env = env();
    service_env.push_back("OBRIX_DB=" + (state / "accounts.db").string());
    service_env.push_back("OBRIX_API_KEY_FILE=" + (state / "api.key").string());
    service_env.push_back("OBRIX_LOGIN_LISTEN=127.0.0.1:0");
    service_env.push_back("OBRIX_DATA_LISTEN=127.0.0.1:0");
    testing::ChildProcess server(command({"serve"}), service_env);
    const std::string line = server.read_line();
    std::smatch port;
    ASSERT_TRUE(std::regex_search(line, port, std::regex(R"(data http://127\.0\.0\.1:(\d+))")))
        << line;

    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(state).permissions(), perms::owner_all);
    for (const char* name : {"accounts.db", "token.secret", "api.key"}) {
        EXPECT_EQ(std::filesystem::status(state / name).permissions(),
                  perms::owner_read | perms::owner_write)
            << name;
    }
    std::string key;
    std::ifstream(state / "api.key") >> key;
    ASSERT_EQ(key.size(), 64u);
    testing::HttpConnection data(static_cast<unsigned short>(std::stoi(port[1])));
    EXPECT_EQ(data.send("GET", "/api/svgdata", {{"X-API-Key", key}}).status, 200u);
    EXPECT_EQ(data.send("GET", "/api/svgdata", {{"X-API-Key", "obrix_local_demo_key_2025"}}).status,
              401u);

    server.signal(SIGTERM);
    const testing::Finished finished = server.wait();
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_NE(finished.err.find("data access key: created " + (state / "api.key").string()),
              std::string::npos)
        << finished.err;
    EXPECT_EQ(finished.err.find(key), std::string::npos) << "the key leaked into the log";
}

// An operator changes a password while the server runs: the next sign-in takes the new one
// and refuses the old one.
TEST_F(ServerProcessTest, ANewPasswordWorksAtOnceAndTheOldOneIsRefused) {
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, "the old password\n").status, 0);
    testing::ChildProcess server(command(serve_args()), env());
    const std::string line = server.read_line();
    std::smatch port;
    ASSERT_TRUE(std::regex_search(line, port, std::regex(R"(login http://127\.0\.0\.1:(\d+))")))
        << line;
    testing::HttpConnection login(static_cast<unsigned short>(std::stoi(port[1])));
    const auto sign_in = [&](const std::string& password) {
        return login
            .send("POST", "/api/login", {{"Content-Type", "application/json"}},
                  nlohmann::json{{"username", "demo"}, {"password", password}}.dump())
            .status;
    };
    ASSERT_EQ(sign_in("the old password"), 200u);

    const auto changed = user({"passwd", "demo", "--password-stdin"}, "the new password\n");
    ASSERT_EQ(changed.status, 0) << changed.err;
    EXPECT_EQ(sign_in("the new password"), 200u);
    EXPECT_EQ(sign_in("the old password"), 401u);

    server.signal(SIGTERM);
    EXPECT_EQ(server.wait().status, 0);
}

TEST_F(ServerProcessTest, ABusyPortIsAClearErrorNotACrash) {
    testing::ChildProcess first(command(serve_args()), env());
    const std::string line = first.read_line();
    std::smatch port;
    ASSERT_TRUE(std::regex_search(line, port, std::regex(R"(login http://127\.0\.0\.1:(\d+))")));
    const auto second = run(command({"serve", "--login-listen", "127.0.0.1:" + port[1].str(),
                                     "--data-listen", "127.0.0.1:0", "--db", db.string()}),
                            "", env());
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("cannot listen"), std::string::npos) << second.err;
    first.signal(SIGINT);
    EXPECT_EQ(first.wait().status, 0);
}

// A database someone loosened after it was made stops the server and every account command
// with the file named and the fix, before anything is read from it.
TEST_F(ServerProcessTest, ADatabaseOthersCanReadStopsServeAndTheUserCommands) {
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, "demo password 1\n").status, 0);
    ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
    const std::vector<std::vector<std::string>> commands = {
        serve_args(),
        {"user", "list", "--db", db.string()},
        {"user", "show", "demo", "--db", db.string()},
        {"user", "passwd", "demo", "--password-stdin", "--db", db.string()},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto finished = run(command(args), "another password\n", env());
        EXPECT_EQ(finished.status, 1);
        EXPECT_TRUE(finished.out.find("listening") == std::string::npos) << finished.out;
        EXPECT_NE(finished.err.find(db.string() + " has mode 644"), std::string::npos)
            << finished.err;
        EXPECT_NE(finished.err.find("chmod 600"), std::string::npos) << finished.err;
    }
    ASSERT_EQ(::chmod(db.c_str(), 0600), 0);
    EXPECT_EQ(user({"show", "demo"}).status, 0) << "made private again, it is taken";
}

// Ctrl-C at the password prompt of a terminal: the command dies of the signal as usual, and
// the terminal echoes again, as it did before the prompt turned echo off.
TEST_F(ServerProcessTest, CtrlCAtThePasswordPromptGivesTheTerminalItsEchoBack) {
    int terminal = -1;
    const std::vector<std::string> argv = command({"user", "add", "demo", "--db", db.string()});
    const std::vector<std::string> environment = env();
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> vars;
        for (const auto& e : environment) {
            vars.push_back(const_cast<char*>(e.c_str()));
        }
        vars.push_back(nullptr);
        ::execve(args[0], args.data(), vars.data());
        ::_exit(127);
    }
    const auto echoing = [&] {
        termios settings{};
        EXPECT_EQ(::tcgetattr(terminal, &settings), 0);
        return (settings.c_lflag & ECHO) != 0;
    };
    ASSERT_TRUE(echoing()) << "a new terminal echoes";

    // Wait for the prompt, with a deadline.
    std::string shown;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown.find("New password: ") == std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
        pollfd ready{.fd = terminal, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 200) == 1) {
            char buffer[256];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            shown.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ASSERT_NE(shown.find("New password: "), std::string::npos) << shown;
    EXPECT_FALSE(echoing()) << "the prompt turned echo off";

    // The terminal's interrupt character, as the user's Ctrl-C.
    ASSERT_EQ(::write(terminal, "\x03", 1), 1);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < give_up) {
        pollfd ready{.fd = terminal, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 50) == 1) {
            char buffer[256];
            (void)::read(terminal, buffer, sizeof buffer);  // keep the terminal from filling up
        }
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "Ctrl-C did not end the command";
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(echoing()) << "echo is back";
    ::close(terminal);
}

// A stop asked for while a sign-in waits for its account's turn (the account is being tried from
// many addresses, so sign-ins from addresses it never signed in from take turns a second apart):
// the server took it on, so it still checks the password and the owner gets the token, marked
// "Connection: close"; meanwhile nobody new gets in and idle pollers are let go. Five guesses
// use the account's burst and three more wait for the next three turns, so the owner, at a new
// address, waits for the fourth, about 4 s; the stop is asked for once the metrics page shows
// all four waiting (a guess that has had its turn counts as waiting once answered, so a turn
// coming while the page is read does not hide the owner). The account's password hash is of
// the lowest cost: the burst's five checks are over in milliseconds, where five checks at the
// product's cost can outlast the second after which the next turn is free, leaving the next
// guess nothing to wait for.
TEST_F(ServerProcessTest, SigtermAnswersASignInWaitingForItsTurnThenExitsZero) {
    {
        accounts::SqliteAccountStore accounts(db);
        accounts.add({"demo", std::nullopt,
                      accounts::hash_password("demo password 1", accounts::HashCost::minimal()),
                      std::nullopt},
                     std::time(nullptr));
    }
    testing::ChildProcess server(command(serve_args({"--metrics-listen", "127.0.0.1:0"})), env());
    const std::string line = server.read_line();
    std::smatch found;
    ASSERT_TRUE(std::regex_search(line, found,
                                  std::regex(R"(login http://127\.0\.0\.1:(\d+), data )"
                                             R"(http://127\.0\.0\.1:(\d+), metrics )"
                                             R"(http://127\.0\.0\.1:(\d+))")))
        << line;
    const auto login_port = static_cast<unsigned short>(std::stoi(found[1]));
    const auto data_port = static_cast<unsigned short>(std::stoi(found[2]));
    const auto metrics_port = static_cast<unsigned short>(std::stoi(found[3]));
    const std::string guess = R"({"username":"demo","password":"a wrong guess"})";
    for (int guesser = 2; guesser < 7; ++guesser) {
        testing::HttpConnection attacker(login_port, "127.0.0." + std::to_string(guesser));
        ASSERT_EQ(attacker.send("POST", "/api/login", {{"Content-Type", "application/json"}}, guess)
                      .status,
                  401u);
    }
    std::vector<std::unique_ptr<testing::RawConnection>> waiting_guesses;
    const auto waiting_within = [&](double count) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto page = testing::HttpConnection(metrics_port).send("GET", "/metrics").body;
            const auto waiting = testing::sample_value(page, "obrix_password_checks_waiting");
            const auto answered = std::count_if(
                waiting_guesses.begin(), waiting_guesses.end(), [](const auto& guess) {
                    return guess->received_within("HTTP/1.1", std::chrono::milliseconds(0));
                });
            if (waiting && *waiting + static_cast<double>(answered) == count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the pace of the looks
        }
        return false;
    };
    for (int guesser = 7; guesser < 10; ++guesser) {
        waiting_guesses.push_back(std::make_unique<testing::RawConnection>(
            login_port, "127.0.0." + std::to_string(guesser)));
        ASSERT_TRUE(waiting_guesses.back()->send(login_request(guess)));
    }
    ASSERT_TRUE(waiting_within(3)) << "three guesses wait for their turns";
    testing::HttpConnection poller(data_port);
    ASSERT_EQ(
        poller.send("GET", "/api/svgdata", {{"X-API-Key", "obrix_local_demo_key_2025"}}).status,
        200u);

    testing::RawConnection owner(login_port, "127.0.0.20");
    ASSERT_TRUE(owner.send(login_request(kSignIn)));
    ASSERT_TRUE(waiting_within(4)) << "the owner waits for the turn after theirs";
    server.signal(SIGTERM);
    // The stop does not cut the wait short, nor answer before the password is checked.
    EXPECT_FALSE(owner.received_within("HTTP/1.1", std::chrono::milliseconds(300)))
        << "answered before its turn: " << owner.received;

    EXPECT_TRUE(testing::refuses_connections_within(login_port, kPatience))
        << "still taking connections";
    EXPECT_TRUE(poller.closed_by_server(kPatience)) << "the idle poller is let go";
    EXPECT_TRUE(owner.closed_within(kPatience));
    EXPECT_EQ(owner.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << owner.received;
    EXPECT_NE(owner.received.find(R"("token":")"), std::string::npos) << owner.received;
    EXPECT_NE(owner.received.find("Connection: close\r\n"), std::string::npos) << owner.received;
    for (const auto& waited : waiting_guesses) {
        EXPECT_TRUE(waited->closed_within(kPatience));
        EXPECT_EQ(waited->received.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u)
            << waited->received;
    }

    const testing::Finished finished = server.wait();
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_NE(finished.out.find("obrix-server: stopped"), std::string::npos);
    EXPECT_NE(finished.err.find("sign-in of account 1 from 127.0.0.20"), std::string::npos)
        << finished.err;
    EXPECT_EQ(finished.err.find("cut off"), std::string::npos) << finished.err;
}

// A log collector that dies closes the pipe the server writes its log to. The server must not
// die with it: it goes on signing in and serving, and still stops cleanly.
TEST_F(ServerProcessTest, AClosedLogPipeCostsTheLogNotTheServer) {
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, "demo password 1\n").status, 0);
    testing::ChildProcess server(command(serve_args()), env());
    const auto [login_port, data_port] = ports(server);
    ASSERT_NE(login_port, 0);
    server.close_stderr();
    testing::HttpConnection login(login_port);
    for (int attempt = 0; attempt < 3; ++attempt) {  // each one writes a log line
        EXPECT_EQ(login.send("POST", "/api/login", {{"Content-Type", "application/json"}}, kSignIn)
                      .status,
                  200u);
    }
    testing::HttpConnection data(data_port);
    EXPECT_EQ(data.send("GET", "/api/svgdata", {{"X-API-Key", "obrix_local_demo_key_2025"}}).status,
              200u);
    server.signal(SIGINT);
    const testing::Finished finished = server.wait();
    EXPECT_EQ(finished.signal, 0) << "killed by signal " << finished.signal;
    EXPECT_EQ(finished.status, 0);
}

// With a certificate both listeners speak HTTPS only; without one, an address other machines
// can reach is refused unless plain HTTP is asked for on purpose.
TEST_F(ServerProcessTest, OpenAddressesNeedTlsWhichServesBothListeners) {
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, "demo password 1\n").status, 0);
    for (const char* open : {"0.0.0.0:0", "[::]:0", "192.0.2.1:0"}) {
        const auto refused =
            run(command({"serve", "--data-listen", open, "--db", db.string()}), "", env());
        EXPECT_EQ(refused.status, 2) << open;
        EXPECT_NE(refused.err.find("--tls-cert"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--plain-http"), std::string::npos) << refused.err;
    }

    const auto certificates = testing::make_test_certificates();
    certificates.write_to(folder.path());
    testing::ChildProcess server(
        command(serve_args({"--tls-cert", (folder / "server.pem").string(), "--tls-key",
                            (folder / "server.key").string()})),
        env());
    const auto [login_port, data_port] = ports(server, "https");
    ASSERT_NE(login_port, 0);
    testing::TlsConnection login(login_port, certificates.authority_pem);
    const auto signed_in =
        login.send("POST", "/api/login", {{"Content-Type", "application/json"}}, kSignIn);
    EXPECT_EQ(signed_in.status, 200u) << signed_in.body;
    testing::TlsConnection data(data_port, certificates.authority_pem);
    EXPECT_EQ(data.send("GET", "/api/svgdata", {{"X-API-Key", "obrix_local_demo_key_2025"}}).status,
              200u);
    testing::RawConnection plain(data_port);
    plain.send("GET /api/svgdata HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(plain.closed_within(kPatience));
    EXPECT_EQ(plain.received.find("HTTP/1.1"), std::string::npos) << plain.received;
    EXPECT_EQ(data.send("GET", "/api/svgdata", {{"X-API-Key", "obrix_local_demo_key_2025"}}).status,
              200u)
        << "served on after the plain-text client";
    server.signal(SIGTERM);
    EXPECT_EQ(server.wait().status, 0);

    testing::ChildProcess plain_on_purpose(
        command({"serve", "--login-listen", "127.0.0.1:0", "--data-listen", "0.0.0.0:0", "--db",
                 db.string(), "--plain-http", "--api-key", "own_key"}),
        env());
    const std::string line = plain_on_purpose.read_line();
    EXPECT_NE(line.find("data http://0.0.0.0:"), std::string::npos) << line;
    plain_on_purpose.signal(SIGTERM);
    EXPECT_EQ(plain_on_purpose.wait().status, 0);
}

// The server's resident memory in kB, from /proc.
long resident_kilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A chunked request whose chunk extension or trailer never ends: what a server that keeps
// whatever it has not parsed yet would hold in memory, on either listener, before any check.
struct EndlessChunkedRequest {
    const char* name;
    bool login_listener;
    std::string head;  // up to where the endless part begins
};

std::vector<EndlessChunkedRequest> endless_chunked_requests() {
    const std::string sign_in =
        "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: "
        "application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string poll =
        "GET /api/svgdata HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    return {
        {"a sign-in with an endless chunk extension", true, sign_in + "2;ext"},
        {"a sign-in with an endless trailer", true, sign_in + "2\r\n{}\r\n0\r\nX-Trailer: t"},
        {"a poll with an endless chunk extension", false, poll + "1;ext"},
        {"a poll with an endless trailer", false, poll + "1\r\nx\r\n0\r\nX-Trailer: t"},
    };
}

// Sends `head`, then the endless part in 64 KiB pieces up to `flood` bytes or until the server
// stops taking them, sampling the server's resident memory after every MiB.
struct FloodOutcome {
    std::size_t sent = 0;
    long peak_kilobytes = 0;
};

template <class Send>
FloodOutcome flood_with(Send send, const std::string& head, pid_t server, std::size_t flood) {
    FloodOutcome outcome;
    if (!send(head)) {
        return outcome;
    }
    const std::string piece(64 * 1024, 'a');  // token characters: a valid name, never ending
    while (outcome.sent < flood && send(piece)) {
        outcome.sent += piece.size();
        if (outcome.sent % (1024 * 1024) == 0) {
            outcome.peak_kilobytes = std::max(outcome.peak_kilobytes, resident_kilobytes(server));
        }
    }
    outcome.peak_kilobytes = std::max(outcome.peak_kilobytes, resident_kilobytes(server));
    return outcome;
}

// However long a chunk extension or a trailer grows, a connection holds no more than a request
// may be (headers and body) and a little more: the server refuses it or closes the connection
// long before 64 MiB have been sent, and its resident memory stays within a few MB of what it
// was idle, on both listeners, in plain HTTP and over TLS.
TEST_F(ServerProcessTest, AnEndlessChunkExtensionOrTrailerCannotGrowTheServersMemory) {
    constexpr std::size_t kFlood = 64 * 1024 * 1024;
    constexpr long kFewMegabytes = 8 * 1024;
    const auto certificates = testing::make_test_certificates();
    certificates.write_to(folder.path());
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "over TLS" : "plain HTTP");
        testing::ChildProcess server(
            command(serve_args(
                tls ? std::vector<std::string>{"--tls-cert", (folder / "server.pem").string(),
                                               "--tls-key", (folder / "server.key").string()}
                    : std::vector<std::string>{})),
            env());
        const auto [login_port, data_port] = ports(server, tls ? "https" : "http");
        ASSERT_NE(login_port, 0);
        const auto poll = [&, data_port = data_port] {
            const std::map<std::string, std::string> key = {
                {"X-API-Key", "obrix_local_demo_key_2025"}};
            if (tls) {
                return testing::TlsConnection(data_port, certificates.authority_pem)
                    .send("GET", "/api/svgdata", key)
                    .status;
            }
            return testing::HttpConnection(data_port).send("GET", "/api/svgdata", key).status;
        };
        ASSERT_EQ(poll(), 200u);
        const long idle = resident_kilobytes(server.pid());
        ASSERT_GT(idle, 0);
        for (const EndlessChunkedRequest& request : endless_chunked_requests()) {
            SCOPED_TRACE(request.name);
            const unsigned short port = request.login_listener ? login_port : data_port;
            FloodOutcome outcome;
            if (tls) {
                testing::TlsConnection connection(port, certificates.authority_pem);
                outcome =
                    flood_with([&](const std::string& bytes) { return connection.send_raw(bytes); },
                               request.head, server.pid(), kFlood);
            } else {
                testing::RawConnection connection(port);
                outcome =
                    flood_with([&](const std::string& bytes) { return connection.send(bytes); },
                               request.head, server.pid(), kFlood);
                EXPECT_TRUE(connection.closed_within(kPatience));
                if (!connection.received.empty()) {
                    EXPECT_EQ(connection.received.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u)
                        << connection.received;
                }
            }
            EXPECT_LT(outcome.sent, kFlood) << "the server took all of it";
            EXPECT_LT(outcome.peak_kilobytes - idle, kFewMegabytes)
                << "idle " << idle << " kB, at most " << outcome.peak_kilobytes << " kB while "
                << outcome.sent / 1024 << " KiB were sent";
        }
        EXPECT_EQ(poll(), 200u) << "served on afterwards";
        server.signal(SIGTERM);
        EXPECT_EQ(server.wait().status, 0);
    }
}

// Behind a reverse proxy left out of --trusted-proxy every client counts as the proxy, and a few
// clients' wrong passwords would block them all: the server says so, once however many such
// requests come, and says nothing when the proxy is trusted or the header comes from afar.
TEST_F(ServerProcessTest, AnIgnoredProxyIsToldOfOnce) {
    const std::string warning = "sends X-Forwarded-For, which is ignored";
    const auto count = [](const std::string& text, const std::string& part) {
        std::size_t found = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++found;
        }
        return found;
    };
    // The log of a server started with `extra` that gets requests through "a proxy" at
    // 127.0.0.9, on both listeners, and one without the header.
    const auto log_through_proxy = [this](const std::vector<std::string>& extra) {
        testing::ChildProcess server(command(serve_args(extra)), env());
        const auto [login_port, data_port] = ports(server);
        if (login_port != 0) {
            testing::HttpConnection plain(login_port, "127.0.0.9");
            EXPECT_EQ(plain.send("GET", "/api/telegram-id").status, 200u);
            for (int client = 1; client <= 3; ++client) {
                const std::map<std::string, std::string> forwarded = {
                    {"X-Forwarded-For", "198.51.100." + std::to_string(client)},
                    {"Content-Type", "application/json"}};
                testing::HttpConnection login(login_port, "127.0.0.9");
                EXPECT_EQ(login.send("POST", "/api/login", forwarded, kSignIn).status, 401u);
                testing::HttpConnection data(data_port, "127.0.0.9");
                EXPECT_EQ(data.send("GET", "/api/telegram-id", forwarded).status, 404u);
            }
        }
        server.signal(SIGTERM);
        return server.wait().err;
    };

    const std::string told = log_through_proxy({});
    EXPECT_EQ(count(told, warning), 1u) << told;
    EXPECT_NE(told.find("127.0.0.9 " + warning), std::string::npos) << told;
    EXPECT_NE(told.find("--trusted-proxy 127.0.0.9"), std::string::npos) << told;
    const std::string quiet =
        log_through_proxy({"--trusted-proxy", "127.0.0.9", "--api-key", "own_key"});
    EXPECT_EQ(count(quiet, warning), 0u) << quiet;
}

// The demo key is refused for a published instance however it is given, in a key file too.
TEST_F(ServerProcessTest, APublishedInstanceRefusesTheDemoKeyInItsKeyFile) {
    const auto key_file = folder / "api.key";
    std::ofstream(key_file) << "obrix_local_demo_key_2025\n";
    std::filesystem::permissions(
        key_file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    testing::ChildProcess server(
        command(serve_args({"--api-key-file", key_file.string(), "--trusted-proxy", "127.0.0.1"})),
        env());
    const std::string line = server.read_line();  // empty: it stopped without listening
    EXPECT_EQ(line, "");
    if (!line.empty()) {
        server.signal(SIGTERM);
    }
    const testing::Finished refused = server.wait();
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("demo access key is public"), std::string::npos) << refused.err;
}

TEST_F(ServerProcessTest, AccountCommandsRefuseADatabasePasswordOnTheCommandLine) {
    const auto refused =
        run(command({"user", "list", "--db", "postgresql://obrix:secret@127.0.0.1:1/obrix"}), "",
            env());
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("PGPASSFILE"), std::string::npos) << refused.err;
}

TEST_F(ServerProcessTest, UsageMistakesExitWithTwo) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"dance"},
                                                 {"serve", "--hand-interval", "0"},
                                                 {"backtest", "--shoes", "0"},
                                                 {"user", "frobnicate", "x"}}) {
        const auto finished = run(command(args), "", env());
        EXPECT_EQ(finished.status, 2) << (args.empty() ? "no arguments" : args.front());
        EXPECT_FALSE(finished.err.empty());
    }
}

TEST_F(ServerProcessTest, BacktestPrintsSharesAndStrategies) {
    const auto finished = run(command({"backtest", "--shoes", "50", "--seed", "3"}), "", env());
    ASSERT_EQ(finished.status, 0) << finished.err;
    EXPECT_NE(finished.out.find("50 shoes, seed 3"), std::string::npos);
    for (const char* name :
         {"Banker", "Player", "Tie", "연승법", "퐁당법", "빈도법", "패턴법", "마르코프법", "배가법",
          "always Banker", "exact odds     ", "Reliability", "largest gap"}) {
        EXPECT_NE(finished.out.find(name), std::string::npos) << name;
    }
    EXPECT_NE(finished.err.find("obrix-server backtest: 45 of 50 shoes dealt"), std::string::npos)
        << finished.err;

    const auto quick =
        run(command({"backtest", "--shoes", "5", "--seed", "3", "--no-exact-odds"}), "", env());
    ASSERT_EQ(quick.status, 0) << quick.err;
    EXPECT_NE(quick.out.find("always Banker"), std::string::npos);
    EXPECT_EQ(quick.out.find("exact odds     "), std::string::npos);
    EXPECT_TRUE(quick.err.empty()) << "a short run prints no progress";
}

}  // namespace
}  // namespace obrix
