// The command line's readers: serve settings from flags, the environment and defaults, expiry
// dates, and the arithmetic of the backtest report.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "accounts_test_support.hpp"
#include "cli/access_key_file.hpp"
#include "cli/backtest_command.hpp"
#include "cli/dates.hpp"
#include "cli/serve_options.hpp"

namespace obrix::cli {
namespace {

Environment environment(std::map<std::string, std::string> values) {
    return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        if (found == values.end()) {
            return std::nullopt;
        }
        return found->second;
    };
}

ServeOptions parse(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    env.emplace("HOME", "/home/tester");
    return parse_serve_options(args, environment(env));
}

// A case's settings as one line, for a failure message.
std::string described(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env) {
    std::string shown;
    for (const auto& arg : args) {
        shown += arg + " ";
    }
    for (const auto& [name, value] : env) {
        shown += name + "=" + value + " ";
    }
    return shown;
}

TEST(ServeOptions, DefaultsMatchTheClientsDefaultBuild) {
    const ServeOptions options = parse({});
    EXPECT_EQ(options.login_listen.host, "127.0.0.1");
    EXPECT_EQ(options.login_listen.port, 8080);
    EXPECT_EQ(options.data_listen.port, 8081);
    EXPECT_EQ(options.access_key, "obrix_local_demo_key_2025");
    EXPECT_EQ(options.database, "/home/tester/.local/share/obrix-server/accounts.db");
    EXPECT_EQ(options.token_secret_file, "/home/tester/.local/share/obrix-server/token.secret");
    EXPECT_FALSE(options.seed.has_value());
    EXPECT_EQ(options.hand_interval.count(), 3.0);
}

TEST(ServeOptions, FlagsWinOverTheEnvironmentWhichWinsOverDefaults) {
    const std::map<std::string, std::string> env = {
        {"OBRIX_DATA_LISTEN", "127.0.0.1:9001"},
        {"OBRIX_HAND_INTERVAL", "0.2"},
        {"OBRIX_SEED", "17"},
        {"OBRIX_API_KEY", "from_the_environment"},
        {"XDG_DATA_HOME", "/data"},
    };
    const ServeOptions from_env = parse({}, env);
    EXPECT_EQ(from_env.data_listen.port, 9001);
    EXPECT_DOUBLE_EQ(from_env.hand_interval.count(), 0.2);
    EXPECT_EQ(from_env.seed, 17u);
    EXPECT_EQ(from_env.access_key, "from_the_environment");
    EXPECT_EQ(from_env.database, "/data/obrix-server/accounts.db");

    const ServeOptions from_flags =
        parse({"--data-listen=[::1]:0", "--hand-interval", "1.5", "--seed", "18", "--api-key",
               "from_a_flag", "--db", "/tmp/x.db", "--shoe-break", "0"},
              env);
    EXPECT_EQ(from_flags.data_listen.host, "::1");
    EXPECT_EQ(from_flags.data_listen.port, 0);
    EXPECT_DOUBLE_EQ(from_flags.hand_interval.count(), 1.5);
    EXPECT_DOUBLE_EQ(from_flags.shoe_break.count(), 0.0);
    EXPECT_EQ(from_flags.seed, 18u);
    EXPECT_EQ(from_flags.access_key, "from_a_flag");
    EXPECT_EQ(from_flags.database, "/tmp/x.db");
    EXPECT_EQ(from_flags.token_secret_file, "/tmp/token.secret") << "beside the database";
}

TEST(ServeOptions, KeyFileAndSecretSetting) {
    EXPECT_EQ(parse({"--api-key-file", "/srv/key"}).access_key_file, "/srv/key");
    const ServeOptions from_env =
        parse({}, {{"OBRIX_API_KEY_FILE", "/srv/key"}, {"OBRIX_API_KEY", "other"}});
    EXPECT_EQ(from_env.access_key_file, "/srv/key") << "the file wins over the key";
    EXPECT_TRUE(from_env.access_key.empty());
    EXPECT_TRUE(parse({"--api-key", "given"}).access_key_file.empty());

    const ServeOptions with_secret = parse({}, {{"OBRIX_TOKEN_SECRET", std::string(40, 's')}});
    EXPECT_EQ(with_secret.token_secret, std::string(40, 's'));
}

TEST(AccessKeyFile, ReadAsWrittenOrMadePrivateOnFirstStart) {
    obrix::testing::TemporaryFolder folder;
    const auto given = folder / "given.key";
    std::ofstream(given) << "  file_key_value \n";
    std::filesystem::permissions(
        given, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const LoadedAccessKey read = load_or_create_access_key_file(given);
    EXPECT_EQ(read.key, "file_key_value");
    EXPECT_FALSE(read.created);

    const auto made = folder / "state/inner/api.key";
    const LoadedAccessKey first = load_or_create_access_key_file(made);
    EXPECT_TRUE(first.created);
    EXPECT_TRUE(std::regex_match(first.key, std::regex("[0-9a-f]{64}"))) << first.key;
    EXPECT_EQ(std::filesystem::status(made).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(folder / "state").permissions(),
              std::filesystem::perms::owner_all);
    const LoadedAccessKey again = load_or_create_access_key_file(made);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.key, first.key) << "the second start reads what the first one made";
    EXPECT_NE(load_or_create_access_key_file(folder / "other.key").key, first.key);

    std::ofstream(given, std::ios::trunc) << "has space\n";
    EXPECT_THROW(load_or_create_access_key_file(given), UsageError);
    std::ofstream(given, std::ios::trunc) << " \n";
    EXPECT_THROW(load_or_create_access_key_file(given), UsageError);
    // Under a regular file no folder can be made, whoever runs the test.
    EXPECT_THROW(load_or_create_access_key_file(given / "api.key"), std::runtime_error);
}

// Instances started together on one key file must all serve the one key that got made.
TEST(AccessKeyFile, InstancesStartingTogetherShareOneKey) {
    obrix::testing::expect_made_once_and_shared("api.key", load_or_create_access_key_file,
                                                [](const LoadedAccessKey& one) { return one.key; });
}

TEST(ServeOptions, SharedDatabaseAndTrustedProxies) {
    const ServeOptions options =
        parse({"--db", "postgresql://obrix@db.internal/obrix", "--trusted-proxy", "10.0.0.5",
               "--api-key-file", "/etc/obrix/api.key"},
              {{"XDG_DATA_HOME", "/data"}});
    EXPECT_EQ(options.database, "postgresql://obrix@db.internal/obrix");
    EXPECT_EQ(options.token_secret_file, "/data/obrix-server/token.secret")
        << "in the data folder, not beside a URI";
    EXPECT_TRUE(options.trusted_proxies.trusts("10.0.0.5"));
    EXPECT_FALSE(options.trusted_proxies.trusts("10.0.0.6"));
    EXPECT_TRUE(parse({}).trusted_proxies.empty()) << "nobody by default";
}

// The process list shows every command line to every user of the machine: a database password
// may come from a password file or the environment, never from --db.
TEST(ServeOptions, APasswordInTheDatabaseUriOnTheCommandLineIsRefused) {
    for (const char* uri : {"postgresql://obrix:secret@db.internal/obrix",
                            "postgres://obrix:secret@db.internal:5433/obrix?sslmode=require",
                            "postgresql://obrix@db.internal/obrix?password=secret",
                            "postgresql://obrix:s%40cret@/obrix?host=/run/postgresql"}) {
        try {
            parse({"--db", uri, "--trusted-proxy", "127.0.0.1", "--api-key", "own_key"});
            ADD_FAILURE() << uri << " was accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find("PGPASSFILE"), std::string::npos)
                << error.what();
            EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos)
                << "the refusal does not repeat the password: " << error.what();
        }
    }
    for (const char* uri : {"postgresql://obrix@db.internal/obrix",
                            "postgresql:///obrix?host=/run/postgresql", "postgresql://"}) {
        EXPECT_EQ(parse({"--db", uri}).database, uri);
    }
    // In the environment only this user's processes can read it.
    const std::string in_environment = "postgresql://obrix:secret@db.internal/obrix";
    EXPECT_EQ(parse({}, {{"OBRIX_DB", in_environment}}).database, in_environment);
    EXPECT_EQ(parse({"--db", "pass:word@file.db"}).database, "pass:word@file.db")
        << "a SQLite file name is only a name";
}

TEST(ServeOptions, ConnectionLimitsAndTheirShareForSignIns) {
    const ServeOptions defaults = parse({});
    EXPECT_EQ(defaults.max_connections, 10000u);
    EXPECT_EQ(defaults.max_connections_per_address, 256u);
    EXPECT_EQ(login_reserved_connections(defaults), 1000u);
    const ServeOptions given =
        parse({"--max-connections", "500"}, {{"OBRIX_MAX_CONNECTIONS_PER_ADDRESS", "20"}});
    EXPECT_EQ(given.max_connections, 500u);
    EXPECT_EQ(given.max_connections_per_address, 20u);
    EXPECT_EQ(login_reserved_connections(given), 50u);
}

// Plain HTTP is for this machine only, unless asked for; TLS may listen anywhere.
TEST(ServeOptions, AnAddressOthersCanReachNeedsTlsOrPlainHttpOnPurpose) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool allowed;
        bool tls;
    };
    const std::vector<Case> cases = {
        {{"--login-listen", "127.0.0.2:1", "--data-listen", "[::1]:2"}, {}, true, false},
        {{"--data-listen", "[::ffff:127.0.0.1]:2"}, {}, true, false},
        {{"--data-listen", "0.0.0.0:8081"}, {}, false, false},
        {{"--data-listen", "10.1.2.3:8081"}, {}, false, false},
        {{"--data-listen", "[2001:db8::1]:8081"}, {}, false, false},
        {{"--api-key", "own_key", "--login-listen", "0.0.0.0:8080", "--plain-http"},
         {},
         true,
         false},
        {{"--login-listen", "0.0.0.0:8080"},
         {{"OBRIX_PLAIN_HTTP", "1"}, {"OBRIX_API_KEY", "own_key"}},
         true,
         false},
        {{"--login-listen", "0.0.0.0:8080"}, {{"OBRIX_PLAIN_HTTP", "0"}}, false, false},
        {{"--login-listen", "0.0.0.0:8080", "--tls-cert", "/tls/chain.pem", "--tls-key",
          "/tls/key.pem"},
         {},
         true,
         true},
        {{"--data-listen", "[::]:8081"},
         {{"OBRIX_TLS_CERT", "/tls/chain.pem"}, {"OBRIX_TLS_KEY", "/tls/key.pem"}},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        if (!c.allowed) {
            EXPECT_THROW(parse(c.args, c.env), UsageError);
            continue;
        }
        const ServeOptions options = parse(c.args, c.env);
        EXPECT_EQ(options.tls_certificate.has_value(), c.tls);
        if (c.tls) {
            EXPECT_EQ(*options.tls_certificate, "/tls/chain.pem");
            EXPECT_EQ(*options.tls_private_key, "/tls/key.pem");
        }
    }
}

TEST(ServeOptions, MistakesAreUsageErrors) {
    const std::vector<std::vector<std::string>> mistakes = {
        {"--hand-interval", "0"},
        {"--hand-interval", "-1"},
        {"--hand-interval", "fast"},
        {"--shoe-break", "-0.5"},
        {"--login-listen", "8080"},
        {"--data-listen", "127.0.0.1:70000"},
        {"--seed", "-3"},
        {"--threads", "0"},
        {"--api-key", "has space"},
        {"--api-key", "a", "--api-key-file", "b"},
        {"--api-key-file", ""},
        {"--telegram-id", ""},
        {"--trusted-proxy", "proxy.example"},
        {"--no-such-flag"},
        {"--seed"},
        {"stray"},
        {"--tls-cert", "server.pem"},
        {"--tls-key", "server.key"},
        {"--tls-cert", "", "--tls-key", "server.key"},
        {"--data-listen", "0.0.0.0:8081"},
        {"--login-listen", "[::]:8080"},
        {"--login-listen", "192.0.2.10:8080"},
        {"--data-listen", "localhost:8081"},
        {"--plain-http=yes"},
        {"--max-connections", "5"},
        {"--max-connections-per-address", "0"},
    };
    for (const auto& args : mistakes) {
        EXPECT_THROW(parse(args), UsageError) << args.front();
    }
}

// A seeded table tells whoever knows the seed every card to come, and a table faster than a
// hand every 50 ms only burns the processor: both are refused where they would do harm.
TEST(ServeOptions, SeedOnlyOnLoopbackAndNoHandFasterThanFiftyMilliseconds) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{"--hand-interval", "0.05"}, {}, true},
        {{"--hand-interval", "0.049"}, {}, false},
        {{"--hand-interval", "0.001"}, {}, false},
        {{}, {{"OBRIX_HAND_INTERVAL", "0.01"}}, false},
        {{"--seed", "1"}, {}, true},
        {{"--seed", "1", "--login-listen", "127.0.0.2:0", "--data-listen", "[::1]:0"}, {}, true},
        // A name may resolve to anything, so only addresses count as loopback.
        {{"--seed", "1", "--data-listen", "localhost:8081", "--tls-cert", "c", "--tls-key", "k"},
         {},
         false},
        {{"--seed", "1", "--data-listen", "[::ffff:127.0.0.1]:0"}, {}, true},
        // TLS, so that an open address is allowed and the seed is what is refused.
        {{"--seed", "1", "--data-listen", "0.0.0.0:8081", "--tls-cert", "c", "--tls-key", "k"},
         {},
         false},
        {{"--seed", "1", "--login-listen", "[::]:8080", "--tls-cert", "c", "--tls-key", "k"},
         {},
         false},
        {{"--seed", "1", "--login-listen", "192.0.2.7:8080", "--tls-cert", "c", "--tls-key", "k"},
         {},
         false},
        {{"--seed", "1", "--data-listen", "[::ffff:192.0.2.7]:0", "--tls-cert", "c", "--tls-key",
          "k"},
         {},
         false},
        {{"--seed", "1", "--data-listen", "table.example:8081", "--tls-cert", "c", "--tls-key",
          "k"},
         {},
         false},
        {{},
         {{"OBRIX_SEED", "5"},
          {"OBRIX_DATA_LISTEN", "0.0.0.0:8081"},
          {"OBRIX_TLS_CERT", "c"},
          {"OBRIX_TLS_KEY", "k"}},
         false},
        {{"--data-listen", "0.0.0.0:8081", "--tls-cert", "c", "--tls-key", "k"}, {}, true},
    };
    for (const Case& c : cases) {
        const std::string shown = described(c.args, c.env);
        if (c.accepted) {
            EXPECT_NO_THROW(parse(c.args, c.env)) << shown;
        } else {
            EXPECT_THROW(parse(c.args, c.env), UsageError) << shown;
        }
    }
}

// Behind a proxy (--trusted-proxy) or on plain HTTP on purpose (--plain-http) the instance is
// being published to other people: the demo key, which every default client build carries,
// and a seeded shuffle, which tells the cards to come, are refused there, even on loopback.
TEST(ServeOptions, APublishedInstanceTakesNeitherTheDemoKeyNorASeed) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        const char* refusal;  // a part of the message, or none: accepted
    };
    const std::vector<Case> cases = {
        {{"--trusted-proxy", "127.0.0.1"}, {}, "demo access key"},
        {{"--plain-http"}, {}, "demo access key"},
        {{}, {{"OBRIX_TRUSTED_PROXY", "10.0.0.5"}}, "demo access key"},
        {{}, {{"OBRIX_PLAIN_HTTP", "1"}}, "demo access key"},
        // Given on purpose, it is still the public key.
        {{"--plain-http", "--api-key", "obrix_local_demo_key_2025"}, {}, "demo access key"},
        {{"--trusted-proxy", "127.0.0.1", "--api-key", "own_key", "--seed", "3"}, {}, "--seed"},
        {{"--plain-http", "--api-key-file", "/etc/obrix/api.key"}, {{"OBRIX_SEED", "3"}}, "--seed"},
        {{"--trusted-proxy", "127.0.0.1", "--api-key", "own_key"}, {}, nullptr},
        {{"--plain-http", "--api-key-file", "/etc/obrix/api.key"}, {}, nullptr},
        {{}, {{"OBRIX_TRUSTED_PROXY", "::1"}, {"OBRIX_API_KEY", "own_key"}}, nullptr},
        // Not published: the demo and the seed stay for tests and demos on this machine.
        {{"--seed", "3"}, {}, nullptr},
        {{}, {{"OBRIX_PLAIN_HTTP", "0"}, {"OBRIX_SEED", "3"}}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string shown = described(c.args, c.env);
        if (c.refusal == nullptr) {
            EXPECT_NO_THROW(parse(c.args, c.env)) << shown;
            continue;
        }
        try {
            parse(c.args, c.env);
            ADD_FAILURE() << shown << "was accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos)
                << shown << ": " << error.what();
        }
    }
    EXPECT_TRUE(is_published(parse({"--trusted-proxy", "127.0.0.1", "--api-key", "own_key"})));
    EXPECT_FALSE(is_published(parse({})));
}

TEST(Dates, ExpiryMeansThroughTheEndOfThatDayInUtc) {
    EXPECT_EQ(parse_expiry("2025-12-31"), 1767225600);  // 2026-01-01T00:00:00Z
    EXPECT_EQ(parse_expiry("2024-02-29"), 1709251200);  // 2024-03-01T00:00:00Z
    EXPECT_EQ(parse_expiry("never"), std::nullopt);
    for (const char* bad :
         {"2025-02-29", "2025-13-01", "2025-1-01", "31.12.2025", "", "tomorrow", "1969-12-31"}) {
        EXPECT_THROW(parse_expiry(bad), UsageError) << bad;
    }
    EXPECT_EQ(format_utc(1767225599), "2025-12-31 23:59:59Z");
    EXPECT_EQ(format_utc(0), "1970-01-01 00:00:00Z");
}

TEST(BacktestReport, ComparesSharesWithThePublishedValues) {
    table::BacktestTotals totals;
    totals.shoes = 10;
    totals.hands = 1'000'000;
    totals.banker = 458'597;         // on the published value: z = 0
    totals.player = 446'247 + 2000;  // four standard errors too many
    totals.tie = 1'000'000 - totals.banker - totals.player;
    // 연승법: 2,000 Banker forecasts at 0.5068 that won 1,000 times, and 10 Player forecasts at
    // 0.5001 that won 4 times.
    table::StrategyTally& streak = totals.strategies[0];
    for (int i = 0; i < 2000; ++i) {
        streak.shown.add(baccarat::Side::Banker, 0.5068,
                         i % 2 == 0 ? baccarat::Side::Banker : baccarat::Side::Player);
    }
    for (int i = 0; i < 10; ++i) {
        streak.shown.add(baccarat::Side::Player, 0.5001,
                         i < 4 ? baccarat::Side::Player : baccarat::Side::Banker);
    }
    const std::string report = format_backtest_report(totals, 42);
    EXPECT_NE(report.find("1,000,000 hands"), std::string::npos) << report;
    EXPECT_NE(report.find("Banker   0.458597"), std::string::npos) << report;
    EXPECT_NE(report.find("+0.00  yes"), std::string::npos) << report;
    EXPECT_NE(report.find("+4.02  NO"), std::string::npos) << report;
    EXPECT_NE(report.find("no strategy changes the odds"), std::string::npos);

    // hits 1,004 of 2,010; stated 0.50523 on average; favoured Player 10 times
    EXPECT_NE(report.find("연승법         2,010        0.0050  0.4995    [0.4776, 0.5214]  0.5068"),
              std::string::npos)
        << report;
    // (1000 - 2000 * 0.5068) / sqrt(2000 * 0.5068 * 0.4932) = -0.61
    EXPECT_NE(
        report.find("연승법         Banker  [0.50, 0.51)  2,000        0.5068       0.5000    "
                    "[0.4781, 0.5219]  -0.61"),
        std::string::npos)
        << report;
    // (4 - 10 * 0.5001) / sqrt(10 * 0.5001 * 0.4999) = -0.63
    EXPECT_NE(report.find("largest gap: Banker -0.61 SE in [0.50, 0.51), Player -0.63 SE in "
                          "[0.50, 0.51); Player stated at most 0.5001"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("exact odds     "), std::string::npos)
        << "no exact odds line when they were not computed";
}

}  // namespace
}  // namespace obrix::cli
