/*
 * Turns the `serve` command line and OBRIX_* variables into a ServeOptions, checking every value
 * as it goes and throwing UsageError on the first bad one. parse_serve_options fills the fields in
 * a fixed order that later checks rely on. The listen addresses come first because the seed and
 * transport checks test their hosts. read_transport runs after --trusted-proxy because
 * is_published looks at both the proxies and plain_http. No file is opened here: key and secret
 * files are only named, for the server to read when it starts.
 */
#include "cli/serve_options.hpp"

#include <array>

#include "accounts/identifier.hpp"
#include "cli/access_key_file.hpp"
#include "cli/account_database.hpp"
#include "cli/data_paths.hpp"
#include "postgres/connection.hpp"

namespace obrix::cli {
namespace {

// Each entry gives a flag, whether it takes a value (plain-http and help take none) and the
// variable that may stand in for it, as the usage text lists them; help has no variable.
constexpr std::array kServeFlags = {
    FlagSpec{"login-listen", true, "OBRIX_LOGIN_LISTEN"},
    FlagSpec{"data-listen", true, "OBRIX_DATA_LISTEN"},
    FlagSpec{"db", true, "OBRIX_DB"},
    FlagSpec{"api-key", true, "OBRIX_API_KEY"},
    FlagSpec{"api-key-file", true, "OBRIX_API_KEY_FILE"},
    FlagSpec{"token-secret-file", true, "OBRIX_TOKEN_SECRET_FILE"},
    FlagSpec{"token-ttl", true, "OBRIX_TOKEN_TTL"},
    FlagSpec{"telegram-id", true, "OBRIX_TELEGRAM_ID"},
    FlagSpec{"hand-interval", true, "OBRIX_HAND_INTERVAL"},
    FlagSpec{"shoe-break", true, "OBRIX_SHOE_BREAK"},
    FlagSpec{"start-hands", true, "OBRIX_START_HANDS"},
    FlagSpec{"seed", true, "OBRIX_SEED"},
    FlagSpec{"threads", true, "OBRIX_THREADS"},
    FlagSpec{"trusted-proxy", true, "OBRIX_TRUSTED_PROXY"},
    FlagSpec{"tls-cert", true, "OBRIX_TLS_CERT"},
    FlagSpec{"tls-key", true, "OBRIX_TLS_KEY"},
    FlagSpec{"plain-http", false, "OBRIX_PLAIN_HTTP"},
    FlagSpec{"max-connections", true, "OBRIX_MAX_CONNECTIONS"},
    FlagSpec{"max-connections-per-address", true, "OBRIX_MAX_CONNECTIONS_PER_ADDRESS"},
    FlagSpec{"help", false, ""},
};

// Exactly one source wins, in this order: --api-key-file, --api-key, OBRIX_API_KEY_FILE,
// OBRIX_API_KEY, then the built-in demo key. Only the two flags together are refused; if both
// variables are set, the file variable wins without a word.
void read_access_key(const ParsedFlags& flags, const Environment& env, ServeOptions& options) {
    if (flags.has("api-key") && flags.has("api-key-file")) {
        throw UsageError("give either --api-key or --api-key-file, not both");
    }
    // The file is read, or made, when the server starts (see load_or_create_access_key_file).
    auto from_file = [&](const std::string& file, const std::string& how) {
        // The same check serves the flag and the variable; `how` names which one, both in the
        // message and in access_key_source.
        if (file.empty()) {
            throw UsageError(how + " names no file");
        }
        options.access_key_file = file;
        options.access_key_source = "the file " + file + " (" + how + ")";
    };
    auto from_text = [&](std::string key, const std::string& how) {
        options.access_key_source = how;
        options.access_key = checked_access_key(std::move(key), how);
    };
    if (flags.has("api-key-file")) {
        from_file(*flags.setting("api-key-file", env), "--api-key-file");
    } else if (flags.has("api-key")) {
        from_text(*flags.setting("api-key", env), "--api-key");
    } else if (const auto file = env("OBRIX_API_KEY_FILE")) {
        from_file(*file, "OBRIX_API_KEY_FILE");
    } else if (const auto key = env("OBRIX_API_KEY")) {
        from_text(*key, "OBRIX_API_KEY");
    } else {
        // With nothing given, the demo key is used, and parse_serve_options refuses it later if
        // the instance is published.
        options.access_key = std::string(kDemoAccessKey);
        options.access_key_source = "the built-in demo default";
    }
}

// The listen addresses must already be parsed when this runs, since an instance with neither TLS
// nor --plain-http may only listen on loopback hosts.
void read_transport(const ParsedFlags& flags, const Environment& env, ServeOptions& options) {
    const auto certificate = flags.setting("tls-cert", env);
    const auto key = flags.setting("tls-key", env);
    // A certificate without its key, or a key without its certificate, is refused, so TLS is
    // either fully set up or not set up at all.
    if (certificate.has_value() != key.has_value()) {
        throw UsageError("give --tls-cert and --tls-key together");
    }
    if (certificate) {
        if (certificate->empty() || key->empty()) {
            throw UsageError("--tls-cert and --tls-key name files");
        }
        options.tls_certificate = *certificate;
        options.tls_private_key = *key;
    }
    // The flag beats the variable. The variable must be exactly "1" or "0", so "true" or "yes" is
    // an error rather than a silent off.
    if (flags.has("plain-http")) {
        options.plain_http = true;
    } else if (const auto value = env("OBRIX_PLAIN_HTTP")) {
        if (*value != "1" && *value != "0") {
            throw UsageError("OBRIX_PLAIN_HTTP must be 1 or 0, not \"" + *value + "\"");
        }
        options.plain_http = *value == "1";
    }
    // TLS or an explicit --plain-http lets any host through; otherwise both listeners are checked,
    // and the first non-loopback one ends the parse.
    if (options.tls_certificate || options.plain_http) {
        return;
    }
    for (const auto& [listen, flag] : {std::pair{&options.login_listen, "--login-listen"},
                                       std::pair{&options.data_listen, "--data-listen"}}) {
        if (!is_loopback_host(listen->host)) {
            throw UsageError(
                std::string(flag) + " " + listen->host +
                " can be reached from other machines, and plain HTTP would carry passwords "
                "and tokens readable on the way: give --tls-cert and --tls-key, or "
                "--plain-http if a TLS proxy in front of this server does the encryption");
        }
    }
}

}  // namespace

// True when --trusted-proxy lists any proxy or plain HTTP was asked for; a TLS listener alone, on
// any host, does not make it true.
bool is_published(const ServeOptions& options) {
    return !options.trusted_proxies.empty() || options.plain_http;
}

std::string demo_key_refusal() {
    return "the demo access key is public (every default client build sends it); it is refused "
           "with --trusted-proxy or --plain-http, which publish this instance: give a key of "
           "your own with --api-key-file";
}

// Integer division: the default of 10000 keeps 1000 for logins, and the smallest allowed
// --max-connections, 10, keeps 1 and leaves 9 to share.
std::size_t login_reserved_connections(const ServeOptions& options) {
    return options.max_connections / 10;
}

std::span<const FlagSpec> serve_flags() {
    return kServeFlags;
}

ServeOptions parse_serve_options(std::span<const std::string> args, const Environment& env) {
    const ParsedFlags flags = ParsedFlags::parse(args, kServeFlags);
    // Any leftover word is an error; only the first one is named in the message.
    if (!flags.positional().empty()) {
        throw UsageError("serve takes no argument \"" + flags.positional().front() + "\"");
    }
    ServeOptions options;
    if (const auto value = flags.setting("login-listen", env)) {
        options.login_listen = parse_listen_address(*value, "--login-listen");
    }
    if (const auto value = flags.setting("data-listen", env)) {
        options.data_listen = parse_listen_address(*value, "--data-listen");
    }
    options.database = database_setting(flags, env);
    const bool shared = postgres::is_postgres_uri(options.database);

    read_access_key(flags, env, options);

    // OBRIX_TOKEN_SECRET has no flag and is read straight from the environment; when it is set,
    // token_secret_file stays empty and --token-secret-file is ignored.
    options.token_secret = env("OBRIX_TOKEN_SECRET");
    // For a database given as a bare file name such as accounts.db, parent_path is empty, so the
    // default secret becomes token.secret in the working directory.
    const auto secret_file = flags.setting("token-secret-file", env);
    if (!options.token_secret) {
        // Beside the database by default, so one folder holds all the server's state; with a
        // shared database, in the data folder (every instance needs the same secret).
        options.token_secret_file =
            secret_file ? std::filesystem::path(*secret_file)
            : shared    ? default_data_folder(env) / "token.secret"
                        : std::filesystem::path(options.database).parent_path() / "token.secret";
    }
    // The bounds are 60 seconds to 30 days (2592000 seconds); the one-day default lives in
    // ServeOptions.
    if (const auto value = flags.setting("token-ttl", env)) {
        options.token_lifetime =
            std::chrono::seconds(parse_unsigned(*value, "--token-ttl", 60, 30ull * 24 * 60 * 60));
    }
    if (const auto value = flags.setting("telegram-id", env)) {
        // The limit counts bytes, not characters: 64 ASCII letters pass, but 22 three-byte Hangul
        // syllables (66 bytes) do not.
        if (value->empty() || value->size() > 64 || !accounts::is_valid_utf8(*value)) {
            throw UsageError("--telegram-id must be 1 to 64 bytes of UTF-8");
        }
        options.telegram_id = *value;
    }
    if (const auto value = flags.setting("hand-interval", env)) {
        options.hand_interval = parse_seconds(*value, "--hand-interval", false);
        // Faster than this, the table would spend its time building bodies no client reads.
        if (options.hand_interval < kShortestHandInterval) {
            throw UsageError("--hand-interval must be at least 0.05 seconds, not \"" + *value +
                             "\"");
        }
    }
    if (const auto value = flags.setting("shoe-break", env)) {
        options.shoe_break = parse_seconds(*value, "--shoe-break", true);
    }
    // The range 1 to 200 fits in an int, so the cast changes no value.
    if (const auto value = flags.setting("start-hands", env)) {
        options.start_hands = static_cast<int>(parse_unsigned(*value, "--start-hands", 1, 200));
    }
    // A seed of 0 is allowed. Because options.seed is an optional, 0 still counts as seeded in the
    // published check at the end.
    if (const auto value = flags.setting("seed", env)) {
        options.seed = parse_unsigned(*value, "--seed", 0, UINT64_MAX);
        // Whoever knows the seed knows every card to come: a seeded table is for tests and
        // demos on this machine, never for a listener others can reach.
        for (const ListenAddress* listen : {&options.login_listen, &options.data_listen}) {
            if (!is_loopback_host(listen->host)) {
                throw UsageError(
                    "--seed makes every shuffle predictable; it is for tests and "
                    "demos on a loopback address, not for " +
                    listen->host);
            }
        }
    }
    // The range 1 to 64 fits in an int, so the cast changes no value.
    if (const auto value = flags.setting("threads", env)) {
        options.threads = static_cast<int>(parse_unsigned(*value, "--threads", 1, 64));
    }
    // TrustedProxies::parse reports bad entries with std::invalid_argument; rewrapping it as
    // UsageError sends the error down the same path as every other bad value.
    if (const auto value = flags.setting("trusted-proxy", env)) {
        try {
            options.trusted_proxies = http::TrustedProxies::parse(*value);
        } catch (const std::invalid_argument& error) {
            throw UsageError(std::string("--trusted-proxy: ") + error.what());
        }
    }
    // The lower bound of 10 keeps login_reserved_connections at 1 or more.
    if (const auto value = flags.setting("max-connections", env)) {
        options.max_connections = parse_unsigned(*value, "--max-connections", 10, 1'000'000);
    }
    if (const auto value = flags.setting("max-connections-per-address", env)) {
        options.max_connections_per_address =
            parse_unsigned(*value, "--max-connections-per-address", 1, 1'000'000);
    }
    read_transport(flags, env, options);
    // These checks run last, once read_transport has settled plain_http. A seed is refused here
    // even on a loopback address, which the earlier seed check allowed.
    if (is_published(options)) {
        const std::string why =
            " is refused with --trusted-proxy or --plain-http, which publish this instance";
        if (options.seed) {
            throw UsageError("--seed makes every shuffle predictable; it" + why);
        }
        // A key given as text that equals the demo key is refused too. Only a key file escapes
        // this test, because its contents are not known until the server starts.
        if (options.access_key_file.empty() && options.access_key == kDemoAccessKey) {
            throw UsageError(demo_key_refusal());
        }
    }
    return options;
}

// The defaults printed here are written out by hand and match ServeOptions and the bounds above;
// change them together.
std::string serve_usage() {
    return R"(usage: obrix-server serve [options]

Runs the live table and the login, data and prediction endpoints until SIGINT or SIGTERM.
Every option may also come from the environment variable named after it.

  --login-listen HOST:PORT   login listener            OBRIX_LOGIN_LISTEN   127.0.0.1:8080
  --data-listen HOST:PORT    data listener             OBRIX_DATA_LISTEN    127.0.0.1:8081
  --db FILE|URI              account database          OBRIX_DB             $XDG_DATA_HOME/obrix-server/accounts.db
  --api-key-file FILE        data access key, in a file  OBRIX_API_KEY_FILE
                             (made with a random key on first start if missing)
  --api-key KEY              data access key (visible to ps; prefer the file)  OBRIX_API_KEY
                             default: the client's default build key, obrix_local_demo_key_2025,
                             refused with --trusted-proxy or --plain-http
  --token-secret-file FILE   token signing secret, made on first start  OBRIX_TOKEN_SECRET_FILE
                             default: token.secret in the database's folder
                             (OBRIX_TOKEN_SECRET may hold the secret itself, 32 bytes or more)
  --token-ttl SECONDS        session token lifetime    OBRIX_TOKEN_TTL      86400
  --telegram-id ID           support Telegram id       OBRIX_TELEGRAM_ID    obrix_support
  --hand-interval SECONDS    time between hands, 0.05 or more  OBRIX_HAND_INTERVAL  3
  --shoe-break SECONDS       empty board between shoes OBRIX_SHOE_BREAK     10
  --start-hands N            hands already dealt when the table opens  OBRIX_START_HANDS  1
  --seed N                   reproducible shuffles, loopback only  OBRIX_SEED  (unpredictable)
                             never with --trusted-proxy or --plain-http
  --threads N                HTTP threads              OBRIX_THREADS        2
  --trusted-proxy LIST       reverse proxies that name the client  OBRIX_TRUSTED_PROXY  (none)
                             in X-Forwarded-For: addresses or networks up to an IPv4 /8
                             or IPv6 /32, e.g. 127.0.0.1,10.0.0.0/8
  --tls-cert FILE            serve HTTPS with this certificate chain (PEM)  OBRIX_TLS_CERT  (plain HTTP)
                             both listeners then speak TLS 1.2 and newer only
  --tls-key FILE             the certificate's private key (PEM)  OBRIX_TLS_KEY
                             a private file of the server's user, mode 0600
  --plain-http               plain HTTP on an address others can reach  OBRIX_PLAIN_HTTP  (off)
                             for a TLS proxy in front; the variable takes 1 or 0
  --max-connections N        open connections in all   OBRIX_MAX_CONNECTIONS  10000
                             a tenth of them kept for the login listener
  --max-connections-per-address N  from one address or IPv6 /64  OBRIX_MAX_CONNECTIONS_PER_ADDRESS  256
                             addresses in --trusted-proxy excepted

With --db postgresql://HOST/DATABASE several instances share the accounts and one table: the
instance holding the database's lock deals, the others serve what it publishes. Give them a
database of their own and the same token secret. A password in a --db URI is refused (the
process list shows it): use a password file (PGPASSFILE, ~/.pgpass) or PGPASSWORD. A host
across a network gets TLS with its certificate checked (sslmode=verify-full) unless the URI
names another sslmode. Sessions ask the database for TCP keepalives, so a dealer whose machine
froze loses the lock within about 30 s.

A request must arrive within 10 s of its first byte (of the connection, for the first one); a
kept-alive connection may idle 30 s between requests. On SIGINT or SIGTERM the server stops
accepting, answers the requests it has taken on within 5 s, and exits with status 0.
)";
}

}  // namespace obrix::cli
