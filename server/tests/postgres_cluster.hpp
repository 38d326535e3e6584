// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, the server on a
// free loopback port, run as an unprivileged user when the tests run as root (PostgreSQL
// refuses root), and stopped and removed afterwards, even when the test program dies.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "accounts_test_support.hpp"

namespace obrix::testing {

class PostgresCluster {
public:
    PostgresCluster() : port_(free_port()) {
        if (::geteuid() == 0) {
            const passwd* account = ::getpwnam("postgres");
            if (account == nullptr) {
                throw std::runtime_error(
                    "the tests run as root and there is no postgres user "
                    "to run PostgreSQL as (scripts/setup installs it)");
            }
            uid_ = account->pw_uid;
            gid_ = account->pw_gid;
            if (::chown(folder_.path().c_str(), uid_, gid_) != 0) {
                throw std::runtime_error("cannot hand the cluster's folder to postgres");
            }
        }
        const Finished init =
            run_as_owner({binary("initdb"), "--pgdata=" + data().string(), "--username=obrix",
                          "--auth=trust", "--encoding=UTF8", "--locale=C", "--no-sync"});
        if (init.status != 0) {
            throw std::runtime_error("initdb failed:\n" + init.log);
        }
        start();
    }
    ~PostgresCluster() { stop(); }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // One cluster for the whole test program, started on first use.
    static PostgresCluster& shared() {
        static PostgresCluster cluster;
        return cluster;
    }

    unsigned short port() const { return port_; }
    std::string uri(const std::string& database = "postgres") const {
        return "postgresql://obrix@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }

    // A new empty database; its URI.
    std::string create_database() {
        const std::string name = "test_" + std::to_string(++databases_);
        run_sql("CREATE DATABASE " + name);
        return uri(name);
    }

    // Fixed SQL from the test itself, on the maintenance database.
    void run_sql(const std::string& sql, const std::string& database = "postgres") const {
        PGconn* connection = PQconnectdb(uri(database).c_str());
        PGresult* result = PQexec(connection, sql.c_str());
        const bool ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        const std::string message = PQerrorMessage(connection);
        PQclear(result);
        PQfinish(connection);
        if (!ok) {
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // Starts the server and waits until it accepts connections. The port was free when it
    // was picked, but any other program may bind it before PostgreSQL does (tests run side by
    // side): then the first start moves to another free port, and a restart, whose clients
    // know the port, tries the same one again a little later.
    void start() {
        if (server_ > 0) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const std::string failure = start_once(deadline);
            if (failure.empty()) {
                started_ = true;
                return;
            }
            if (failure.find("Address already in use") == std::string::npos ||
                std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("PostgreSQL did not start:\n" + failure);
            }
            if (started_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // retry pace
            } else {
                port_ = free_port();
            }
        }
    }

    // A fast shutdown: sessions are ended at once, as when the database restarts under a
    // running server.
    void stop() {
        if (server_ <= 0) {
            return;
        }
        ::kill(server_, SIGINT);
        ::waitpid(server_, nullptr, 0);
        server_ = -1;
    }

    std::string log() const {
        std::ifstream in(folder_ / "server.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    struct Finished {
        int status = -1;
        std::string log;
    };

    std::filesystem::path data() const { return folder_ / "data"; }

    // One start on port_: empty once it accepts connections, else its log since this start.
    std::string start_once(std::chrono::steady_clock::time_point deadline) {
        const std::size_t logged = log().size();
        server_ =
            spawn_as_owner({binary("postgres"), "-D", data().string(), "-p", std::to_string(port_),
                            "-c", "listen_addresses=127.0.0.1", "-c",
                            "unix_socket_directories=" + folder_.path().string(), "-c", "fsync=off",
                            "-c", "full_page_writes=off", "-c", "max_connections=200"},
                           folder_ / "server.log", true);
        // The ping goes to the socket this server makes in its own folder, which it makes only
        // once it holds its TCP port: a program that took the port, another test's PostgreSQL
        // included, never answers it. It waits at most two seconds all the same.
        const std::string ping = "host='" + folder_.path().string() +
                                 "' port=" + std::to_string(port_) +
                                 " user=obrix dbname=postgres connect_timeout=2";
        for (;;) {
            int status = 0;
            if (::waitpid(server_, &status, WNOHANG) == server_) {
                server_ = -1;
                return log().substr(logged);
            }
            if (PQping(ping.c_str()) == PQPING_OK) {
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("PostgreSQL did not accept connections within 60 s:\n" +
                                         log());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    static std::string binary(const std::string& name) {
        for (const char* dir : {"/usr/lib/postgresql/17/bin", "/usr/lib/postgresql/16/bin",
                                "/usr/lib/postgresql/15/bin"}) {
            const auto path = std::filesystem::path(dir) / name;
            if (std::filesystem::exists(path)) {
                return path.string();
            }
        }
        throw std::runtime_error(name + " not found: install postgresql (scripts/setup)");
    }

    static unsigned short free_port() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    // Runs `argv` as the cluster's owner with its output going to `log`. With `tied`, the
    // child gets SIGQUIT (PostgreSQL's immediate shutdown) when this thread dies, so a crashed
    // test leaves no server behind.
    pid_t spawn_as_owner(const std::vector<std::string>& argv, const std::filesystem::path& log,
                         bool tied) const {
        const pid_t parent = ::getpid();
        const pid_t child = ::fork();
        if (child == 0) {
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
            if (uid_ != 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)) {
                ::_exit(126);
            }
            // Set after the change of user, which would clear it.
            if (tied && (::prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || ::getppid() != parent)) {
                ::_exit(125);
            }
            std::vector<char*> args;
            for (const auto& arg : argv) {
                args.push_back(const_cast<char*>(arg.c_str()));
            }
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        if (uid_ != 0) {
            [[maybe_unused]] const int ignored = ::chown(log.c_str(), uid_, gid_);
        }
        return child;
    }

    Finished run_as_owner(const std::vector<std::string>& argv) const {
        const auto log = folder_ / (std::filesystem::path(argv[0]).filename().string() + ".log");
        const pid_t child = spawn_as_owner(argv, log, false);
        int status = 0;
        ::waitpid(child, &status, 0);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }

    TemporaryFolder folder_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    unsigned short port_;
    bool started_ = false;  // once: its clients know the port from then on
    pid_t server_ = -1;
    int databases_ = 0;
};

}  // namespace obrix::testing
