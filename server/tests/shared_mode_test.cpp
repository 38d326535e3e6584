// The shared mode as an operator runs it, on loopback: a PostgreSQL cluster of its own, three
// obrix-server instances on it and nginx in front with the shipped configuration, over TLS.
// Sign-in through the balancer, pollers through it while the dealing instance is killed and
// while the database restarts, failed guesses spread over the instances counted as one, the
// edge itself: TLS only, and floods from one address cut before they reach anyone else, with
// nothing of the shipped site set for the other sites of its nginx; and an instance cut from the
// database turning not-ready and back.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "accounts_test_support.hpp"
#include "http_test_client.hpp"
#include "postgres_cluster.hpp"
#include "process_support.hpp"
#include "test_certificates.hpp"
#include "tls_test_client.hpp"

namespace obrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kKey = "shared_mode_test_key";
const std::string kPassword = "demo password 1";
const std::map<std::string, std::string> kJson = {{"Content-Type", "application/json"}};

// `pace`: how often to look; a condition that signs in looks slowly, as a person would, to
// stay within the edge's sign-in rate.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds pace = 10ms) {
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(pace);
    }
    return true;
}

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned short free_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

std::string login_body(const std::string& user, const std::string& password) {
    return nlohmann::json{{"username", user}, {"password", password}}.dump();
}

// One obrix-server serve on free loopback ports.
struct Instance {
    std::unique_ptr<testing::ChildProcess> process;
    unsigned short login_port = 0;
    unsigned short data_port = 0;
    pid_t pid = 0;
};

// `site` with every match of `pattern` replaced; throws when there is none, so the shipped file
// cannot drift away from what the test substitutes.
std::string substituted(const std::string& site, const std::string& pattern,
                        const std::string& replacement) {
    const std::regex expression(pattern);
    if (!std::regex_search(site, expression)) {
        throw std::runtime_error("obrix.conf has no " + pattern);
    }
    return std::regex_replace(site, expression, replacement);
}

// nginx with deploy/nginx/obrix.conf as shipped, but for its addresses (pointed at the
// instances and at two free loopback ports) and its placeholder certificate (one made for the
// test, signed by `certificates.authority_pem`). nginx cannot be told to pick its ports: a port
// free when picked may be taken before nginx binds it, by any program on the machine, and then
// nginx starts again on others.
class Nginx {
public:
    Nginx(const std::filesystem::path& folder, const std::vector<Instance>& instances)
        : folder_(folder) {
        certificates.write_to(folder_);
        for (int attempt = 1;; ++attempt) {
            login_port = free_port();
            do {
                data_port = free_port();
            } while (data_port == login_port);
            if (start(instances)) {
                return;
            }
            const std::string log = errors();
            if (log.find("Address already in use") == std::string::npos || attempt == 5) {
                throw std::runtime_error("nginx did not start:\n" + log);
            }
        }
    }
    ~Nginx() {
        process_->signal(SIGQUIT);
        process_->wait();
    }
    std::string errors() const { return read_text(folder_ / "error.log"); }

    // A client's connection to one of nginx's ports, from `source` if given.
    std::unique_ptr<testing::TlsConnection> connect(unsigned short port,
                                                    const std::string& source = {}) const {
        return std::make_unique<testing::TlsConnection>(port, certificates.authority_pem, 0,
                                                        source);
    }

    const testing::TestCertificates certificates = testing::make_test_certificates();
    unsigned short login_port = 0;
    unsigned short data_port = 0;

private:
    // True once nginx has bound its ports (it writes its pid file then) and answers.
    bool start(const std::vector<Instance>& instances) {
        std::filesystem::remove(folder_ / "nginx.pid");
        std::filesystem::remove(folder_ / "error.log");
        std::string site = read_text(OBRIX_NGINX_CONF);
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            site = substituted(site, "127\\.0\\.0\\.1:" + n + "8080",
                               "127.0.0.1:" + std::to_string(instances[i].login_port));
            site = substituted(site, "127\\.0\\.0\\.1:" + n + "8081",
                               "127.0.0.1:" + std::to_string(instances[i].data_port));
        }
        site = substituted(site, "listen 8080 ssl;",
                           "listen 127.0.0.1:" + std::to_string(login_port) + " ssl;");
        site = substituted(site, "listen 8081 ssl;",
                           "listen 127.0.0.1:" + std::to_string(data_port) + " ssl;");
        site = substituted(site, "/etc/nginx/tls/PLACEHOLDER-obrix-fullchain\\.pem",
                           (folder_ / "server.pem").string());
        site = substituted(site, "/etc/nginx/tls/PLACEHOLDER-obrix-privkey\\.pem",
                           (folder_ / "server.key").string());
        std::ofstream(folder_ / "obrix.conf") << site;
        const std::string dir = folder_.string();
        std::ofstream(folder_ / "nginx.conf")
            << "daemon off;\nworker_processes 1;\npid " << dir << "/nginx.pid;\n"
            << "error_log " << dir << "/error.log warn;\n"
            << "events { worker_connections 1024; }\n"
            << "http {\n  access_log off;\n"
            << "  client_body_temp_path " << dir << "/body;\n"
            << "  proxy_temp_path " << dir << "/proxy;\n"
            << "  fastcgi_temp_path " << dir << "/fastcgi;\n"
            << "  uwsgi_temp_path " << dir << "/uwsgi;\n"
            << "  scgi_temp_path " << dir << "/scgi;\n"
            << "  include " << dir << "/obrix.conf;\n}\n";
        process_ = std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{"/usr/sbin/nginx", "-p", dir, "-e", dir + "/error.log", "-c",
                                     dir + "/nginx.conf"},
            std::vector<std::string>{"PATH=/usr/bin:/bin"});
        // nginx retries a busy port for a few seconds before it gives up and exits.
        const bool bound = eventually(
            [&] { return std::filesystem::exists(folder_ / "nginx.pid") || !process_->running(); },
            20s);
        if (!bound || !process_->running()) {
            process_->signal(SIGKILL);
            process_->wait();
            return false;
        }
        return eventually(
            [&] {
                try {
                    testing::HttpConnection probe(data_port);
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            20s);
    }

    std::filesystem::path folder_;
    std::unique_ptr<testing::ChildProcess> process_;
};

// Clients polling the marks through nginx the way the app does, each on its own keep-alive
// connection, noting every answer that is not a 200 and the newest board they saw.
class Pollers {
public:
    Pollers(const Nginx& nginx, int count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, &nginx] { poll(nginx); });
        }
    }
    ~Pollers() { stop(); }
    void stop() {
        running_ = false;
        for (auto& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

    struct Board {
        std::string shoe;
        std::size_t hands = 0;
        bool operator==(const Board&) const = default;
    };
    // The board of a marks answer: its shoe and hand count.
    static Board board_of(const nlohmann::json& marks) {
        if (marks.empty()) {
            return {};
        }
        return {marks.front()["DataX"].get<std::string>(), marks.size()};
    }
    Board newest() const {
        std::lock_guard lock(mutex_);
        return newest_;
    }
    // How far the table has come as the pollers saw it, whichever instance answered: the most
    // hands seen of each shoe.
    using Progress = std::map<std::string, std::size_t>;
    Progress progress() const {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    // True once a poller saw the table past `before`: a shoe unseen then, or more of its hands.
    bool passed(const Progress& before) const {
        std::lock_guard lock(mutex_);
        for (const auto& [shoe, hands] : progress_) {
            const auto seen = before.find(shoe);
            if (seen == before.end() || hands > seen->second) {
                return true;
            }
        }
        return false;
    }
    std::uint64_t answered() const { return answered_; }
    std::vector<std::string> failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }

private:
    void poll(const Nginx& nginx) {
        std::unique_ptr<testing::TlsConnection> connection;
        while (running_) {
            try {
                if (!connection) {
                    connection = nginx.connect(nginx.data_port);
                }
                const auto answer = connection->send("GET", "/api/svgdata", {{"X-API-Key", kKey}});
                if (answer.status != 200) {
                    std::lock_guard lock(mutex_);
                    failures_.push_back("status " + std::to_string(answer.status) + ": " +
                                        answer.body);
                } else {
                    note(nlohmann::json::parse(answer.body));
                }
                if (!answer.keep_alive) {
                    connection.reset();
                }
            } catch (const std::exception& error) {
                std::lock_guard lock(mutex_);
                failures_.push_back(std::string("connection: ") + error.what());
                connection.reset();
            }
            ++answered_;
            std::this_thread::sleep_for(20ms);  // the pace of a poller, not a wait for anything
        }
    }
    void note(const nlohmann::json& marks) {
        const Board board = board_of(marks);
        std::lock_guard lock(mutex_);
        newest_ = board;
        if (!board.shoe.empty()) {
            progress_[board.shoe] = std::max(progress_[board.shoe], board.hands);
        }
    }

    std::atomic<bool> running_{true};
    std::atomic<std::uint64_t> answered_{0};
    mutable std::mutex mutex_;
    Board newest_;
    Progress progress_;
    std::vector<std::string> failures_;
    std::vector<std::thread> threads_;
};

class SharedModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = cluster.create_database();
        for (int i = 0; i < 3; ++i) {
            instances.push_back(start_instance());
        }
        nginx = std::make_unique<Nginx>(folder.path(), instances);
    }

    std::vector<std::string> env() const {
        return {"HOME=" + folder.path().string(), "PATH=/usr/bin:/bin",
                "OBRIX_TOKEN_SECRET=one secret for every instance, 32 bytes or more"};
    }

    testing::Finished user(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {OBRIX_SERVER_EXE, "user"});
        args.insert(args.end(), {"--db", database});
        return testing::run(args, input, env());
    }

    Instance start_instance() {
        Instance instance;
        instance.process = std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{OBRIX_SERVER_EXE, "serve", "--db", database, "--login-listen",
                                     "127.0.0.1:0", "--data-listen", "127.0.0.1:0", "--api-key",
                                     kKey, "--hand-interval", "0.3", "--shoe-break", "1",
                                     "--start-hands", "5", "--trusted-proxy", "127.0.0.1"},
            env());
        const std::string line = instance.process->read_line();
        std::smatch ports;
        if (!std::regex_search(line, ports,
                               std::regex(R"(login http://127\.0\.0\.1:(\d+), data )"
                                          R"(http://127\.0\.0\.1:(\d+))"))) {
            throw std::runtime_error("an instance did not start: " + line +
                                     instance.process->wait().err);
        }
        instance.login_port = static_cast<unsigned short>(std::stoi(ports[1]));
        instance.data_port = static_cast<unsigned short>(std::stoi(ports[2]));
        instance.pid = instance.process->pid();
        return instance;
    }

    // The instance that wrote the newest snapshot, by the process id it signs it with.
    std::optional<std::size_t> dealer() const {
        PGconn* connection = PQconnectdb(database.c_str());
        PGresult* result = PQexec(connection, "SELECT dealer FROM table_snapshot");
        std::optional<std::size_t> found;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
            const std::string dealer = PQgetvalue(result, 0, 0);
            for (std::size_t i = 0; i < instances.size(); ++i) {
                if (dealer.ends_with(" pid " + std::to_string(instances[i].pid))) {
                    found = i;
                }
            }
        }
        PQclear(result);
        PQfinish(connection);
        return found;
    }

    unsigned sign_in(const std::string& password, const std::string& from = {}) {
        return nginx->connect(nginx->login_port, from)
            ->send("POST", "/api/login", kJson, login_body("demo", password))
            .status;
    }

    testing::PostgresCluster cluster;
    testing::TemporaryFolder folder;
    std::string database;
    std::vector<Instance> instances;
    std::unique_ptr<Nginx> nginx;
};

TEST_F(SharedModeTest, ThreeInstancesBehindNginx) {
    // An account added through one instance's command signs in through the balancer, on
    // whichever instance nginx picks.
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, kPassword + "\n").status, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sign_in(kPassword), 200u);
    }

    // Guesses from one client, which nginx spreads over the three instances, are counted as
    // if they hit one: five failures block that client for this account, though no instance
    // saw more than two. The owner, from another address, still signs in: the instances see
    // each client's own address, forwarded by nginx.
    const std::string attacker = "127.0.0.7";
    for (int guess = 1; guess <= 5; ++guess) {
        EXPECT_EQ(sign_in("wrong guess " + std::to_string(guess), attacker), 401u) << guess;
    }
    for (int more = 0; more < 3; ++more) {
        EXPECT_EQ(sign_in(kPassword, attacker), 429u) << "blocked on every instance";
    }
    EXPECT_EQ(sign_in(kPassword, "127.0.0.8"), 200u) << "the owner is not locked out";

    Pollers pollers(*nginx, 4);
    ASSERT_TRUE(eventually([&] { return pollers.newest().hands >= 8; }, 10s))
        << "pollers see hands advance";

    // Kill the dealer outright: no goodbye, its session dies with it.
    const auto first_dealer = dealer();
    ASSERT_TRUE(first_dealer.has_value());
    const Pollers::Board before = pollers.newest();
    const auto killed_at = Clock::now();
    instances[*first_dealer].process->signal(SIGKILL);
    std::optional<std::size_t> second_dealer;
    ASSERT_TRUE(eventually(
        [&] {
            second_dealer = dealer();
            return second_dealer && *second_dealer != *first_dealer;
        },
        10s))
        << "a new dealer within 10 s";
    const auto new_dealer_after = Clock::now() - killed_at;
    ASSERT_TRUE(eventually(
        [&] {
            const auto now = pollers.newest();
            return !now.shoe.empty() && now.shoe != before.shoe && now.hands >= 2;
        },
        10s))
        << "hands advance again within 10 s, in a new shoe";
    const auto hands_again_after = Clock::now() - killed_at;
    std::cout << "fail-over: a new dealer after "
              << std::chrono::duration<double>(new_dealer_after).count()
              << " s, its hands reached the pollers after "
              << std::chrono::duration<double>(hands_again_after).count() << " s, "
              << pollers.answered() << " polls answered so far" << std::endl;
    EXPECT_TRUE(pollers.failures().empty())
        << pollers.failures().size() << " failed polls, the first: " << pollers.failures()[0];

    // The database restarts under the instances: polls are answered from memory meanwhile,
    // then the instances reconnect, one deals again and sign-in works again. Nothing is dealt
    // while the database is down, so the table as it stood then is the most any poller saw
    // or any instance serves; "dealt again" is a hand beyond that.
    cluster.stop();
    Pollers::Progress before_restart = pollers.progress();
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (i != *first_dealer) {
            testing::HttpConnection direct(instances[i].data_port);
            const auto board = Pollers::board_of(nlohmann::json::parse(
                direct.send("GET", "/api/svgdata", {{"X-API-Key", kKey}}).body));
            if (!board.shoe.empty()) {
                before_restart[board.shoe] = std::max(before_restart[board.shoe], board.hands);
            }
        }
    }
    cluster.start();
    const auto restarted_at = Clock::now();
    EXPECT_TRUE(eventually([&] { return pollers.passed(before_restart); }, 10s))
        << "hands advance after the restart";
    EXPECT_TRUE(eventually([&] { return sign_in(kPassword) == 200u; }, 10s, 500ms));
    std::cout << "database restart: hands again after "
              << std::chrono::duration<double>(Clock::now() - restarted_at).count() << " s"
              << std::endl;
    pollers.stop();
    EXPECT_TRUE(pollers.failures().empty())
        << pollers.failures().size() << " failed polls, the first: " << pollers.failures()[0];
    EXPECT_GT(pollers.answered(), 100u);
    EXPECT_EQ(nginx->errors().find("[alert]"), std::string::npos) << nginx->errors();

    // The survivors stop cleanly on SIGTERM, giving up the lead on the way.
    for (std::size_t i = 0; i < instances.size(); ++i) {
        if (i == *first_dealer) {
            continue;
        }
        instances[i].process->signal(SIGTERM);
        const testing::Finished finished = instances[i].process->wait();
        EXPECT_EQ(finished.status, 0) << finished.err;
        EXPECT_NE(finished.out.find("obrix-server: stopped"), std::string::npos);
        EXPECT_EQ(finished.err.find(database), std::string::npos) << "the URI stays out of the log";
    }
}

// What an internet client meets at the edge: TLS 1.2 or newer on both ports and nothing served
// in plain text; floods from one address (a burst of sign-ins, requests whose bodies never come,
// headers trickled a line at a time) cut by nginx itself, while a client at another address
// signs in and polls as usual throughout.
TEST_F(SharedModeTest, TheEdgeSpeaksOnlyTlsAndCutsFloodsFromOneAddress) {
    ASSERT_EQ(user({"add", "demo", "--password-stdin"}, kPassword + "\n").status, 0);
    const std::string bystander = "127.0.0.3";
    int bystander_checks = 0;
    const auto bystander_is_served = [&] {
        ++bystander_checks;
        const auto poll = nginx->connect(nginx->data_port, bystander)
                              ->send("GET", "/api/svgdata", {{"X-API-Key", kKey}});
        return sign_in(kPassword, bystander) == 200u && poll.status == 200u;
    };
    ASSERT_TRUE(bystander_is_served());
    // An answer nginx gave itself, not one an instance gave (those are JSON).
    const auto from_nginx = [](const testing::Answer& answer) {
        return answer.body.find("<html>") != std::string::npos;
    };

    // Plain HTTP on either port gets no answer from an instance, and nothing older than TLS 1.2
    // is spoken.
    const std::string sign_in_body = login_body("demo", kPassword);
    for (const auto& [port, request] : std::vector<std::pair<unsigned short, std::string>>{
             {nginx->login_port,
              "POST /api/login HTTP/1.1\r\nHost: obrix\r\nContent-Type: application/json\r\n"
              "Content-Length: " +
                  std::to_string(sign_in_body.size()) + "\r\n\r\n" + sign_in_body},
             {nginx->data_port,
              "GET /api/svgdata HTTP/1.1\r\nHost: obrix\r\nX-API-Key: " + kKey + "\r\n\r\n"}}) {
        testing::RawConnection plain(port);
        plain.send(request);
        EXPECT_TRUE(plain.closed_within(5s)) << port;
        EXPECT_EQ(plain.received.find(" 200 "), std::string::npos) << plain.received;
        EXPECT_EQ(plain.received.find("token"), std::string::npos) << plain.received;
        EXPECT_EQ(plain.received.find("DataX"), std::string::npos) << plain.received;
        EXPECT_THROW(
            testing::TlsConnection(port, nginx->certificates.authority_pem, TLS1_1_VERSION),
            boost::system::system_error)
            << port;
    }

    // A burst of sign-in requests from one address: past the burst nginx refuses them itself,
    // and goes on refusing that address's sign-ins, not the bystander's. (GETs, which the
    // instances refuse with 405 at no cost, stand in for sign-ins.)
    const std::string burster = "127.0.0.4";
    std::map<std::string, int> burst;
    for (int i = 0; i < 30; ++i) {
        const auto answer = nginx->connect(nginx->login_port, burster)->send("GET", "/api/login");
        ++burst[std::to_string(answer.status) + (from_nginx(answer) ? " from nginx" : "")];
    }
    EXPECT_GT(burst["405"], 0);
    EXPECT_GT(burst["429 from nginx"], 0);
    EXPECT_EQ(burst["405"] + burst["429 from nginx"], 30);
    const auto burster_signs_in =
        nginx->connect(nginx->login_port, burster)->send("POST", "/api/login", kJson, sign_in_body);
    EXPECT_EQ(burster_signs_in.status, 429u);
    EXPECT_TRUE(from_nginx(burster_signs_in)) << burster_signs_in.body;
    std::cout << "sign-in burst from one address: " << burst["405"] << " passed, "
              << burst["429 from nginx"] << " refused by nginx" << std::endl;

    // Requests whose headers are in but whose bodies never come, 40 at once from one address:
    // nginx waits for each body itself, and past 32 at once on the sign-in port says 429.
    const std::string holder = "127.0.0.5";
    std::vector<std::unique_ptr<testing::TlsConnection>> held;
    for (int i = 0; i < 40; ++i) {
        held.push_back(nginx->connect(nginx->login_port, holder));
        held.back()->send_raw(
            "POST /api/telegram-id HTTP/1.1\r\nHost: obrix\r\nContent-Length: 100\r\n\r\n{");
    }

    // Headers trickled a line every half second on 50 connections to each port from one
    // address: nginx passes none of them on and hangs up on each within its header time.
    const std::string trickler = "127.0.0.2";
    struct Trickle {
        std::unique_ptr<testing::TlsConnection> connection;
        Clock::time_point opened;
        std::optional<Clock::duration> cut_after;
    };
    std::vector<Trickle> trickles;
    for (int i = 0; i < 50; ++i) {
        for (const auto& [port, line] :
             {std::pair{nginx->login_port, "POST /api/login HTTP/1.1\r\nHost: obrix\r\n"},
              std::pair{nginx->data_port, "GET /api/svgdata HTTP/1.1\r\nHost: obrix\r\n"}}) {
            trickles.push_back({nginx->connect(port, trickler), Clock::now(), std::nullopt});
            trickles.back().connection->send_raw(line);
        }
    }
    const int bystander_checks_before = bystander_checks;
    const auto give_up = Clock::now() + 30s;
    std::size_t cut = 0;
    for (int round = 0; cut < trickles.size() && Clock::now() < give_up; ++round) {
        for (Trickle& trickle : trickles) {
            if (!trickle.cut_after &&
                (trickle.connection->hung_up() ||
                 !trickle.connection->send_raw("X-Trickle: " + std::to_string(round) + "\r\n"))) {
                trickle.cut_after = Clock::now() - trickle.opened;
                ++cut;
            }
        }
        if (round % 4 == 0) {
            EXPECT_TRUE(bystander_is_served()) << "round " << round;
        }
        std::this_thread::sleep_for(500ms);  // the trickle's pace, not a wait for anything
    }
    ASSERT_EQ(cut, trickles.size()) << "trickling connections left open after 30 s";
    Clock::duration first_cut = Clock::duration::max(), last_cut{};
    for (const Trickle& trickle : trickles) {
        first_cut = std::min(first_cut, *trickle.cut_after);
        last_cut = std::max(last_cut, *trickle.cut_after);
    }
    // Within nginx's 10 s for the headers and a round of this loop; nginx's own default is 60 s.
    EXPECT_LT(last_cut, 15s);
    std::cout << "trickled headers: " << trickles.size() << " connections cut by nginx after "
              << std::chrono::duration<double>(first_cut).count() << " to "
              << std::chrono::duration<double>(last_cut).count() << " s; the bystander was served "
              << bystander_checks - bystander_checks_before << " times meanwhile" << std::endl;

    std::map<std::string, int> held_answers;
    for (const auto& connection : held) {
        try {
            const auto answer = connection->read_raw_answer();
            ++held_answers[std::to_string(answer.status) +
                           (from_nginx(answer) ? " from nginx" : "")];
        } catch (const boost::system::system_error&) {
            ++held_answers["closed without an answer"];
        }
    }
    EXPECT_EQ(held_answers["429 from nginx"], 40 - 32);
    EXPECT_EQ(held_answers.count("200"), 0u);
    std::cout << "bodies that never came, 40 from one address:";
    for (const auto& [answer, count] : held_answers) {
        std::cout << " " << answer << ": " << count << ";";
    }
    std::cout << std::endl;

    EXPECT_TRUE(bystander_is_served()) << "after the floods";
    EXPECT_EQ(nginx->errors().find("[alert]"), std::string::npos) << nginx->errors();
}

// A statement of an nginx configuration outside every block, or a block opened there: its
// directive and arguments, as written.
struct TopLevelStatement {
    std::vector<std::string> words;
    bool opens_block = false;
};

// The statements of `site` (a file included in nginx's http block) that stand at the http level
// itself, where they would reach every other site of the same nginx. Throws when the braces do
// not balance. Quoted strings are kept whole; comments run from # to the end of the line.
std::vector<TopLevelStatement> top_level_statements(const std::string& site) {
    std::vector<TopLevelStatement> found;
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    const auto end_word = [&] {
        if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    };
    for (std::size_t i = 0; i < site.size(); ++i) {
        const char c = site[i];
        if (c == '#') {
            i = site.find('\n', i);
            if (i == std::string::npos) {
                break;
            }
            end_word();
        } else if (c == '"' || c == '\'') {
            const std::size_t close = site.find(c, i + 1);
            if (close == std::string::npos) {
                throw std::runtime_error("an unclosed quote in obrix.conf");
            }
            word += site.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == ';' || c == '{' || c == '}') {
            end_word();
            if (depth == 0 && c != '}' && !words.empty()) {
                found.push_back({words, c == '{'});
            }
            words.clear();
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
            if (depth < 0) {
                throw std::runtime_error("a } without its { in obrix.conf");
            }
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            end_word();
        } else {
            word += c;
        }
    }
    end_word();
    if (depth != 0 || !words.empty()) {
        throw std::runtime_error("obrix.conf ends inside a block or a statement");
    }
    return found;
}

// Other sites often share the nginx that carries this edge: its proxy settings, timeouts, body
// size and TLS settings must sit inside its own two server blocks, and what nginx allows only at
// the http level (the per-address limits' zones, the upstreams) carries names of its own that
// no other site uses unless it names them.
TEST(ShippedNginxSite, LeavesTheOtherSitesOfItsNginxAlone) {
    int servers = 0;
    for (const TopLevelStatement& statement : top_level_statements(read_text(OBRIX_NGINX_CONF))) {
        std::string shown;
        for (const std::string& word : statement.words) {
            shown += word + " ";
        }
        const std::string& directive = statement.words.front();
        if (statement.opens_block) {
            if (directive == "server" && statement.words.size() == 1) {
                ++servers;
                continue;
            }
            EXPECT_TRUE(directive == "upstream" && statement.words.size() == 2 &&
                        statement.words[1].starts_with("obrix_"))
                << "a block of the http level: " << shown;
            continue;
        }
        const bool limit_zone = directive == "limit_conn_zone" || directive == "limit_req_zone";
        EXPECT_TRUE(limit_zone && std::any_of(statement.words.begin(), statement.words.end(),
                                              [](const std::string& word) {
                                                  return word.starts_with("zone=obrix_");
                                              }))
            << "a setting of the http level, which every site of this nginx would take: " << shown;
    }
    EXPECT_EQ(servers, 2) << "the sign-in and the data listeners";
}

}  // namespace
}  // namespace obrix

namespace obrix {
namespace {

// A TCP relay on a free loopback port in front of the database, whose link can be cut: the
// connections through it are closed and new ones are closed as soon as they come, until it
// is mended.
class CuttableLink {
public:
    explicit CuttableLink(unsigned short target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("the relay cannot listen");
        }
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] { accept_loop(); });
    }
    ~CuttableLink() {
        running_ = false;
        ::shutdown(listener_, SHUT_RDWR);
        accepting_.join();
        cut();
        for (auto& pump : pumps_) {
            pump.join();
        }
        ::close(listener_);
    }
    unsigned short port() const { return port_; }

    void cut() {
        std::lock_guard lock(mutex_);
        open_ = false;
        for (const int fd : sockets_) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    void mend() {
        std::lock_guard lock(mutex_);
        open_ = true;
    }

private:
    void accept_loop() {
        while (running_) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            std::lock_guard lock(mutex_);
            const int server = open_ ? connect_target() : -1;
            if (server < 0) {
                ::close(client);
                continue;
            }
            sockets_.insert(sockets_.end(), {client, server});
            pumps_.emplace_back([this, client, server] { pump(client, server); });
        }
    }
    int connect_target() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(target_);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    // Copies both ways until either side ends; then both are closed.
    void pump(int a, int b) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buffer[16384];
        for (bool going = true; going;) {
            if (::poll(fds, 2, 200) < 0) {
                break;
            }
            for (int i = 0; i < 2 && going; ++i) {
                if (fds[i].revents == 0) {
                    continue;
                }
                const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                going = got > 0 && ::send(fds[1 - i].fd, buffer, static_cast<std::size_t>(got),
                                          MSG_NOSIGNAL) == got;
            }
        }
        std::lock_guard lock(mutex_);
        for (const int fd : {a, b}) {
            sockets_.erase(std::find(sockets_.begin(), sockets_.end(), fd));
            ::close(fd);
        }
    }

    const unsigned short target_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> running_{true};
    std::mutex mutex_;
    bool open_ = true;
    std::vector<int> sockets_;
    std::vector<std::thread> pumps_;
    std::thread accepting_;
};

// Two instances with metrics listeners, one of them reaching the database through a link the
// test cuts: that one turns not-ready (on its metrics and data listeners alike) while it
// serves on, and ready again once the link is mended; the other stays ready throughout.
TEST(SharedModeReadiness, AnInstanceCutFromTheDatabaseTurnsNotReadyAndBack) {
    testing::PostgresCluster cluster;
    testing::TemporaryFolder folder;
    const std::string database = cluster.create_database();
    CuttableLink link(cluster.port());
    std::string through_link = database;
    through_link.replace(through_link.find(":" + std::to_string(cluster.port()) + "/"),
                         std::to_string(cluster.port()).size() + 2,
                         ":" + std::to_string(link.port()) + "/");
    const std::vector<std::string> env = {
        "HOME=" + folder.path().string(), "PATH=/usr/bin:/bin",
        "OBRIX_TOKEN_SECRET=one secret for every instance, 32 bytes or more"};
    struct Running {
        std::unique_ptr<testing::ChildProcess> process;
        unsigned short data = 0, metrics = 0;
    };
    const auto start = [&](const std::string& uri) {
        Running instance;
        instance.process = std::make_unique<testing::ChildProcess>(
            std::vector<std::string>{OBRIX_SERVER_EXE, "serve", "--db", uri, "--login-listen",
                                     "127.0.0.1:0", "--data-listen", "127.0.0.1:0",
                                     "--metrics-listen", "127.0.0.1:0", "--api-key", kKey,
                                     "--hand-interval", "0.3", "--shoe-break", "1"},
            env);
        const std::string line = instance.process->read_line();
        std::smatch ports;
        if (!std::regex_search(line, ports,
                               std::regex(R"(data http://127\.0\.0\.1:(\d+), metrics )"
                                          R"(http://127\.0\.0\.1:(\d+))"))) {
            throw std::runtime_error("an instance did not start: " + line +
                                     instance.process->wait().err);
        }
        instance.data = static_cast<unsigned short>(std::stoi(ports[1]));
        instance.metrics = static_cast<unsigned short>(std::stoi(ports[2]));
        return instance;
    };
    const auto get = [](unsigned short port, const std::string& path) {
        testing::HttpConnection connection(port);
        return connection.send("GET", path, {{"X-API-Key", kKey}});
    };
    Running direct = start(database);
    Running cut_off = start(through_link);
    for (const Running* instance : {&direct, &cut_off}) {
        ASSERT_TRUE(
            eventually([&] { return get(instance->metrics, "/readyz").status == 200; }, 10s));
        EXPECT_EQ(get(instance->data, "/readyz").status, 200u);
    }

    const auto began = Clock::now();
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - began).count(); };
    link.cut();
    testing::Answer readyz;
    ASSERT_TRUE(
        eventually([&] { return (readyz = get(cut_off.metrics, "/readyz")).status == 503; }, 10s))
        << "not ready within 10 s of the cut";
    const double not_ready_after = since();
    EXPECT_EQ(readyz.body, "not ready: the database is out of reach\n");
    EXPECT_EQ(get(cut_off.data, "/readyz").body, readyz.body) << "the same on the data listener";
    EXPECT_EQ(get(cut_off.metrics, "/healthz").status, 200u) << "alive all the same";
    EXPECT_EQ(get(cut_off.data, "/api/svgdata").status, 200u) << "serving the last snapshot";
    const std::string page = get(cut_off.metrics, "/metrics").body;
    EXPECT_NE(page.find("\nobrix_database_reachable 0\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\nobrix_ready 0\n"), std::string::npos);
    EXPECT_NE(page.find("\nobrix_table_dealer 0\n"), std::string::npos);
    EXPECT_EQ(get(direct.metrics, "/readyz").status, 200u) << "the other instance is unaffected";

    link.mend();
    const auto mended_at = since();
    ASSERT_TRUE(eventually([&] { return get(cut_off.metrics, "/readyz").status == 200; }, 10s))
        << "ready again within 10 s of mending the link";
    const double ready_after = since() - mended_at;
    EXPECT_EQ(get(cut_off.data, "/readyz").status, 200u);
    EXPECT_NE(get(cut_off.metrics, "/metrics").body.find("\nobrix_database_reachable 1\n"),
              std::string::npos);
    EXPECT_EQ(get(direct.metrics, "/readyz").status, 200u);
    std::cout << "readiness: ready -> not ready (\""
              << readyz.body.substr(0, readyz.body.size() - 1) << "\") " << not_ready_after
              << " s after the cut; ready again " << ready_after << " s after the link was mended"
              << std::endl;
    for (Running* instance : {&direct, &cut_off}) {
        instance->process->signal(SIGTERM);
        EXPECT_EQ(instance->process->wait().status, 0);
    }
}

}  // namespace
}  // namespace obrix
