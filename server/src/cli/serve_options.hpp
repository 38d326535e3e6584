// Everything `obrix-server serve` can be told, read from flags and OBRIX_* variables, with the
// defaults that let the server and a default client build run together with no flags at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "cli/flags.hpp"
#include "http/trusted_proxies.hpp"

namespace obrix::cli {

// The client's default build sends this key; it protects nothing, it only matches.
inline constexpr std::string_view kDemoAccessKey = "obrix_local_demo_key_2025";
inline constexpr std::string_view kDefaultTelegramId = "obrix_support";
// The quickest table dealt: a hand every 50 ms.
inline constexpr std::chrono::duration<double> kShortestHandInterval{0.05};

struct ServeOptions {
    ListenAddress login_listen{"127.0.0.1", 8080};
    ListenAddress data_listen{"127.0.0.1", 8081};
    // A SQLite file, or a postgresql:// URI for several instances sharing one database.
    std::string database;
    // Reverse proxies whose X-Forwarded-For names the client.
    http::TrustedProxies trusted_proxies;

    std::string access_key;                 // given as a setting, or else
    std::filesystem::path access_key_file;  // read, or made, when the server starts
    std::string access_key_source;          // for the log: where the key came from, never the key

    std::optional<std::string> token_secret;  // a setting; else the file below
    std::filesystem::path token_secret_file;
    std::chrono::seconds token_lifetime{24 * 60 * 60};

    std::string telegram_id{kDefaultTelegramId};
    std::chrono::duration<double> hand_interval{3.0};
    std::chrono::duration<double> shoe_break{10.0};
    int start_hands = 1;
    std::optional<std::uint64_t> seed;  // none: an unpredictable shuffle
    int threads = 2;

    // Both listeners serve HTTPS with this certificate chain and key (PEM files).
    std::optional<std::filesystem::path> tls_certificate;
    std::optional<std::filesystem::path> tls_private_key;
    // Plain HTTP on an address other machines can reach, asked for on purpose (a TLS proxy in
    // front); without it such an address needs TLS.
    bool plain_http = false;

    std::size_t max_connections = 10000;
    std::size_t max_connections_per_address = 256;
};

// Whether the instance is being published to other people: behind a reverse proxy
// (--trusted-proxy) or on plain HTTP on purpose (--plain-http). Such an instance may not run on
// anything public or predictable: the demo access key, a seeded shuffle.
bool is_published(const ServeOptions& options);
// Why the demo access key is refused for a published instance.
std::string demo_key_refusal();

// The connections kept for the login listener: a tenth of all, so sign-ins still get through
// while the data listener is flooded.
std::size_t login_reserved_connections(const ServeOptions& options);

std::span<const FlagSpec> serve_flags();

// Throws UsageError for bad values. Reads no file: a key file is only named here.
ServeOptions parse_serve_options(std::span<const std::string> args, const Environment& env);

std::string serve_usage();

}  // namespace obrix::cli
