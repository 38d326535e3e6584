// Command-line flags with environment fallbacks: "--name value" or "--name=value", then the
// OBRIX_* variable, then the default. Parsing is pure; the environment is passed in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace obrix::cli {

// A mistake in how the command was called; the message is meant for the person who typed it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment process_environment();

struct FlagSpec {
    std::string_view name;  // without the leading dashes
    bool takes_value = true;
    std::string_view environment;  // the variable that stands in for it, or empty
};

class ParsedFlags {
public:
    // Throws UsageError for an unknown flag or a flag missing its value.
    static ParsedFlags parse(std::span<const std::string> args, std::span<const FlagSpec> specs);

    bool has(std::string_view name) const { return values_.contains(std::string(name)); }
    const std::vector<std::string>& positional() const { return positional_; }

    // The flag's value, else its environment variable's, else none.
    std::optional<std::string> setting(std::string_view name, const Environment& env) const;

private:
    std::map<std::string, std::string> values_;
    std::map<std::string, std::string> environment_names_;
    std::vector<std::string> positional_;
};

// Readers of setting values; each throws UsageError naming `what` when the text does not fit.
// Seconds may be fractional ("0.2"); zero is allowed only where `allow_zero` says so.
std::chrono::duration<double> parse_seconds(std::string_view text, std::string_view what,
                                            bool allow_zero);
std::uint64_t parse_unsigned(std::string_view text, std::string_view what, std::uint64_t minimum,
                             std::uint64_t maximum);

struct ListenAddress {
    std::string host;
    unsigned short port = 0;
};
// "127.0.0.1:8080", "[::1]:8081" or "0.0.0.0:0" (any free port).
ListenAddress parse_listen_address(std::string_view text, std::string_view what);

// Whether `host` is an address of this machine only: 127.0.0.0/8 or ::1 (also IPv4-mapped).
// Anything else, a host name included, may be reachable from other machines.
bool is_loopback_host(std::string_view host);

}  // namespace obrix::cli
