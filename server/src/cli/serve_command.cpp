/*
 * Runs the serve command from start to stop. It blocks the stop signals, opens the account store,
 * and derives the token secret, sign-in throttle and access key. It then builds the table that
 * produces snapshots and the HTTP listeners for login, data and optionally metrics, and starts the
 * table before the server. The calling thread then waits for SIGINT or SIGTERM, pruning the
 * throttle once a minute. On a signal it shuts the server down with a grace period, then stops the
 * table. In shared mode the table and the throttle both use the database named by
 * options.database.
 */
#include "cli/serve_command.hpp"

#include <sys/resource.h>

#include <csignal>
#include <ostream>
#include <sstream>

#include <unistd.h>

#include "accounts/login_service.hpp"
#include "accounts/memory_throttle_store.hpp"
#include "accounts/token_secret.hpp"
#include "baccarat/shuffle_random.hpp"
#include "cli/access_key_file.hpp"
#include "cli/account_database.hpp"
#include "cli/serve_metrics.hpp"
#include "cli/service_manager.hpp"
#include "http/endpoints.hpp"
#include "http/http_server.hpp"
#include "http/log.hpp"
#include "postgres/shared_table.hpp"
#include "postgres/throttle_store.hpp"
#include "table/live_table.hpp"

namespace obrix::cli {
namespace {

// Thousands of idle keep-alive pollers need as many descriptors; take what the system allows.
void raise_open_file_limit() {
    // Only the soft limit is raised, up to the hard one; if either call fails, the limit stays as
    // it was.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Uses default stream formatting, so 0.2 seconds prints as "0.2 s" and 5 seconds as "5 s".
std::string seconds_text(std::chrono::duration<double> seconds) {
    std::ostringstream text;
    text << seconds.count() << " s";
    return text.str();
}

std::string url(bool tls, const std::string& host, unsigned short port) {
    const bool v6 = host.find(':') != std::string::npos;
    return (tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

// How long requests already taken on may take to be answered once a stop is asked for.
constexpr std::chrono::seconds kStopGrace{5};

// A secret given as a setting takes precedence over the file. Otherwise the file is read, or
// created if absent, and the log says which happened.
std::vector<unsigned char> token_secret(const ServeOptions& options) {
    if (options.token_secret) {
        http::log_info("token secret: from OBRIX_TOKEN_SECRET");
        return accounts::secret_from_setting(*options.token_secret);
    }
    accounts::LoadedSecret loaded = accounts::load_or_create_secret_file(options.token_secret_file);
    http::log_info(std::string("token secret: ") + (loaded.created ? "created " : "read from ") +
                   options.token_secret_file.string());
    return std::move(loaded.bytes);
}

// An empty access_key_file means the key came as a setting, and access_key_source names where it
// came from.
std::string access_key(const ServeOptions& options) {
    if (options.access_key_file.empty()) {
        http::log_info("data access key: from " + options.access_key_source);
        return options.access_key;
    }
    LoadedAccessKey loaded = load_or_create_access_key_file(options.access_key_file);
    http::log_info(loaded.created ? "data access key: created " + options.access_key_file.string()
                                  : "data access key: from " + options.access_key_source);
    return std::move(loaded.key);
}

// Who this instance is, written beside the snapshots it deals: host name and process id.
std::string instance_name() {
    // The zeroed buffer and the size passed one short keep a terminating zero even if the name is
    // cut off.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(host) + " pid " + std::to_string(::getpid());
}

// The table dealt here, or, in shared mode, the one table all instances serve.
std::unique_ptr<table::SnapshotSource> snapshot_source(const ServeOptions& options, bool shared,
                                                       table::SnapshotBoard& board) {
    const table::TableTiming timing{.hand_interval = options.hand_interval,
                                    .shoe_break = options.shoe_break,
                                    .start_hands = options.start_hands};
    // A factory, not a generator: the local table gets one generator now, while the shared table
    // is handed the factory itself. Each generator is built from the configured seed when one is
    // set.
    auto random = [seed = options.seed] {
        return seed ? baccarat::ShuffleRandom::from_seed(*seed)
                    : baccarat::ShuffleRandom::unpredictable();
    };
    // Outside shared mode, this process deals the table itself into the board.
    if (!shared) {
        return std::make_unique<table::LiveTable>(table::TableProgram(random(), timing), board);
    }
    return std::make_unique<postgres::SharedTable>(
        postgres::SharedTableSettings{
            .conninfo = options.database, .timing = timing, .instance = instance_name()},
        random, board, [](bool warning, const std::string& line) {
            warning ? http::log_warning(line) : http::log_info(line);
        });
}

}  // namespace

int run_serve(const ServeOptions& options, std::ostream& out) {
    // A log or output pipe whose reader went away must cost the lines, not the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Every thread started below inherits this mask, so the signals reach only sigwait here.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // If this ran after the server threads started, a stop signal could land on one of them and
    // take its default action, ending the process without the orderly shutdown below.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    raise_open_file_limit();

    // In shared mode, the same database setting also serves the throttle and the table built
    // below.
    const AccountDatabase accounts_db = open_account_database(options.database);
    accounts::AccountStore& store = *accounts_db.store;
    http::log_info("accounts: " + accounts_db.description +
                   (accounts_db.shared ? " (shared mode: the table follows the database)" : ""));
    std::vector<unsigned char> secret = token_secret(options);
    // In shared mode the throttle counts in the database, so that guesses spread over the
    // instances count as if they hit one; its hash key comes from the shared token secret.
    std::shared_ptr<accounts::MemoryThrottleStore> memory_throttle;
    std::shared_ptr<accounts::ThrottleStore> throttle_store;
    if (accounts_db.shared) {
        throttle_store = std::make_shared<postgres::PostgresThrottleStore>(
            std::make_shared<postgres::SharedConnection>(options.database));
    } else {
        // memory_throttle stays empty in shared mode; the loop below uses that to report evictions
        // only for the in-memory store.
        throttle_store = memory_throttle = std::make_shared<accounts::MemoryThrottleStore>();
    }
    // The throttle key is derived from the secret before the next line moves the secret into the
    // signer. In the other order, it would be derived from a moved-from vector.
    accounts::LoginThrottle throttle(throttle_store, accounts::throttle_secret_from(secret));
    accounts::TokenSigner signer(std::move(secret), options.token_lifetime);
    const std::string key_text = access_key(options);
    const http::AccessKey key(key_text);
    // A demo key loaded from a file is refused when is_published says the server is exposed, and
    // only warned about otherwise.
    if (key_text == kDemoAccessKey && is_published(options)) {
        // Written into the key file: refused like the built-in default.
        throw std::runtime_error(demo_key_refusal());
    }
    if (key_text == kDemoAccessKey) {
        http::log_warning(
            "the data access key is the public demo default; set your own for anything but a "
            "local demo");
    }
    accounts::PasswordVerifier verifier;
    // The clock is passed in as a function; here it is the system clock.
    accounts::LoginService logins(store, verifier, signer, throttle,
                                  [] { return std::chrono::system_clock::now(); });
    const http::TelegramIdHandler telegram(options.telegram_id);

    table::SnapshotBoard board;
    const auto table = snapshot_source(options, accounts_db.shared, board);
    // Readiness treats the board as stale after a time derived from the hand interval and the shoe
    // break, and also consults the table's unavailable().
    const http::Readiness readiness(
        board, http::Readiness::stale_after_for(options.hand_interval, options.shoe_break),
        [&table] { return table->unavailable(); });
    // Counted only when someone can read the counts.
    const bool measured = options.metrics_listen.has_value();
    // Always constructed, but handed to the login router only when measured, so nothing counts
    // into it otherwise.
    http::SignInMetrics sign_ins;

    // One certificate pair serves every listener; without one, all listeners speak plain HTTP.
    std::optional<http::TlsFiles> tls;
    if (options.tls_certificate) {
        tls = http::TlsFiles{*options.tls_certificate, *options.tls_private_key};
    }
    // The order of the push_back calls fixes the indices used with server.port below: login is 0,
    // data is 1, metrics is 2.
    std::vector<http::ListenerSpec> listeners;
    listeners.push_back(
        {.name = "login",
         .address = options.login_listen.host,
         .port = options.login_listen.port,
         .router = http::login_router(logins, telegram, measured ? &sign_ins : nullptr),
         .trusted_proxies = options.trusted_proxies,
         .tls = tls,
         .reserved_connections = login_reserved_connections(options)});
    listeners.push_back({.name = "data",
                         .address = options.data_listen.host,
                         .port = options.data_listen.port,
                         .router = http::data_router(board, key, &readiness),
                         .trusted_proxies = options.trusted_proxies,
                         .tls = tls});
    http::MetricsPage metrics_page;
    if (measured) {
        // A few connections kept for it, so that a flood of the data listener cannot hide
        // itself from the operators watching.
        listeners.push_back({.name = "metrics",
                             .address = options.metrics_listen->host,
                             .port = options.metrics_listen->port,
                             .router = http::metrics_router(metrics_page, readiness),
                             .trusted_proxies = {},
                             .tls = tls,
                             .reserved_connections = metrics_reserved_connections(options)});
    }
    // Request counting follows the same switch as the metrics listener.
    http::HttpServer server(
        std::move(listeners),
        http::ServerLimits{.max_connections = options.max_connections,
                           .max_connections_per_address = options.max_connections_per_address},
        http::ServerThreads{.io = options.threads, .blocking = 2},
        measured ? http::RequestCounting::On : http::RequestCounting::Off);
    if (measured) {
        // Captures the server by reference; the page and the server both live until run_serve
        // returns.
        metrics_page.add([&server](metrics::Exposition& out) { server.write_metrics(out); });
        add_serve_metrics(metrics_page, sign_ins, board, *table, readiness, accounts_db.shared);
    }
    // A beat every quarter of the watchdog interval: with a 20 s interval, the loops beat every 5
    // s.
    if (const auto interval = service_manager::watchdog_interval()) {
        // From the event loops themselves: a loop that is stuck stops the beats, and systemd
        // restarts the server after WatchdogSec without one.
        server.on_heartbeat(std::chrono::duration_cast<std::chrono::milliseconds>(*interval / 4),
                            service_manager::alive);
        http::log_info("systemd watchdog: a beat every " +
                       seconds_text(std::chrono::duration<double>(*interval / 4)));
    }

    // The table starts before the server, so the board can already be filling when the first
    // request arrives.
    table->start();
    server.start();
    const bool secure = tls.has_value();
    std::string listening = "listening: login " +
                            url(secure, options.login_listen.host, server.port(0)) + ", data " +
                            url(secure, options.data_listen.host, server.port(1));
    if (measured) {
        listening += ", metrics " + url(secure, options.metrics_listen->host, server.port(2));
    }
    // Scripts may watch either stream: the log (standard error) or standard output.
    http::log_info(listening);
    out << "obrix-server: " << listening << " (a hand every " << seconds_text(options.hand_interval)
        << ", shoe break " << seconds_text(options.shoe_break) << ")" << std::endl;
    // Readiness is announced to the service manager only after server.start and the port lookups
    // have succeeded.
    service_manager::ready(listening);

    int signal = 0;
    const timespec prune_every{.tv_sec = 60, .tv_nsec = 0};
    std::uint64_t evicted = 0;
    std::uint64_t refused = 0;
    // sigtimedwait returns the signal number once SIGINT or SIGTERM is pending. It returns -1
    // after 60 s without one, or when the wait is interrupted, and each -1 runs one round of
    // pruning.
    while ((signal = sigtimedwait(&stop_signals, nullptr, &prune_every)) < 0) {
        // A failed prune is logged and the loop carries on; the server keeps running.
        try {
            throttle_store->prune();
        } catch (const std::exception& error) {
            http::log_warning(std::string("sign-in throttle: cannot prune: ") + error.what());
        }
        // Logs only when either count has changed since the last report, so a store that stays
        // full is not reported every minute.
        if (memory_throttle &&
            (memory_throttle->evicted() != evicted || memory_throttle->refused() != refused)) {
            evicted = memory_throttle->evicted();
            refused = memory_throttle->refused();
            const auto& bounds = memory_throttle->bounds();
            http::log_warning("sign-in throttle full: " + std::to_string(evicted) +
                              " entries forgotten early and " + std::to_string(refused) +
                              " sign-ins refused uncounted so far, to stay within " +
                              std::to_string(bounds.counters) + " counters and " +
                              std::to_string(bounds.marks) + " marks");
        }
    }
    // Only SIGINT and SIGTERM are in the waited set, so any signal that is not SIGINT is SIGTERM.
    const std::string stopping = std::string("stopping on ") +
                                 (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                 ": no new connections, answering the requests under way";
    service_manager::stopping(stopping);
    http::log_info(stopping);
    // shutdown returns false when requests were still running after the grace period.
    if (!server.shutdown(kStopGrace)) {
        http::log_warning("stopping: requests still under way after " +
                          std::to_string(kStopGrace.count()) + " s were cut off");
    }
    // The table stops only after the listeners have been shut down.
    table->stop();
    out << "obrix-server: stopped" << std::endl;
    return 0;
}

}  // namespace obrix::cli
