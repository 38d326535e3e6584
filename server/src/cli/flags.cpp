/*
 * Parses command arguments against a list of flag specs, and reads typed values out of the
 * resulting strings. ParsedFlags::parse records flag values and positional arguments, and
 * remembers which environment variable backs each flag. setting() then prefers the flag and falls
 * back to that variable, looked up through the Environment passed at call time. The parse_*
 * readers turn text into seconds, bounded integers and listen addresses, and throw a UsageError
 * that quotes the text.
 */
#include "cli/flags.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "accounts/address_group.hpp"

namespace obrix::cli {

// An empty variable counts as unset, so FOO= behaves like no FOO at all.
Environment process_environment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr || *value == '\0') {
            return std::nullopt;
        }
        return std::string(value);
    };
}

ParsedFlags ParsedFlags::parse(std::span<const std::string> args, std::span<const FlagSpec> specs) {
    ParsedFlags parsed;
    for (const FlagSpec& spec : specs) {
        if (!spec.environment.empty()) {
            parsed.environment_names_[std::string(spec.name)] = std::string(spec.environment);
        }
    }
    // After a bare "--", every later argument is positional, even one that starts with dashes.
    bool only_positional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only double-dash arguments are flags, so "-h" or "-x" lands among the positional ones.
        if (only_positional || !arg.starts_with("--")) {
            parsed.positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_positional = true;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const FlagSpec* spec = nullptr;
        // There is no break, so if two specs share a name, the last one is used.
        for (const FlagSpec& candidate : specs) {
            if (candidate.name == name) {
                spec = &candidate;
            }
        }
        if (spec == nullptr) {
            throw UsageError("unknown option --" + name);
        }
        if (!spec->takes_value) {
            if (equals != std::string::npos) {
                throw UsageError("--" + name + " takes no value");
            }
            // A switch is stored with an empty value; has() is how callers see it.
            parsed.values_[name] = "";
            continue;
        }
        // "--name=" yields an empty value. Without "=", the next argument is taken whatever it
        // looks like, so "--db --x" sets db to "--x". A repeated flag keeps its last value.
        if (equals != std::string::npos) {
            parsed.values_[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            parsed.values_[name] = args[++i];
        } else {
            throw UsageError("--" + name + " needs a value");
        }
    }
    return parsed;
}

std::optional<std::string> ParsedFlags::setting(std::string_view name,
                                                const Environment& env) const {
    // A flag given on the command line wins over its variable, even when the flag's value is
    // empty.
    if (const auto found = values_.find(std::string(name)); found != values_.end()) {
        return found->second;
    }
    if (const auto found = environment_names_.find(std::string(name));
        found != environment_names_.end()) {
        // The variable is read at this call, not at parse time.
        return env(found->second);
    }
    return std::nullopt;
}

std::chrono::duration<double> parse_seconds(std::string_view text, std::string_view what,
                                            bool allow_zero) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool in_range = allow_zero ? value >= 0.0 : value > 0.0;
    // isfinite is needed because from_chars accepts "inf" and "nan". Trailing text such as "5s"
    // fails the end check. With allow_zero false, "0" is refused; 86400 is the largest value
    // accepted.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        !in_range || value > 86400.0) {
        throw UsageError(std::string(what) + " must be a number of seconds " +
                         (allow_zero ? "from 0" : "above 0") + " up to 86400, not \"" +
                         std::string(text) + "\"");
    }
    return std::chrono::duration<double>(value);
}

std::uint64_t parse_unsigned(std::string_view text, std::string_view what, std::uint64_t minimum,
                             std::uint64_t maximum) {
    std::uint64_t value = 0;
    // from_chars for an unsigned type does not accept a minus sign, so "-1" fails instead of
    // wrapping around.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < minimum ||
        value > maximum) {
        throw UsageError(std::string(what) + " must be a whole number from " +
                         std::to_string(minimum) + " to " + std::to_string(maximum) + ", not \"" +
                         std::string(text) + "\"");
    }
    return value;
}

ListenAddress parse_listen_address(std::string_view text, std::string_view what) {
    // Splitting at the last colon leaves IPv6 hosts their own colons: "[::1]:8080" gives host
    // "[::1]" and port 8080, and the brackets are then dropped.
    const auto colon = text.rfind(':');
    // A colon at position 0 means an empty host, as in ":8080".
    if (colon == std::string_view::npos || colon == 0) {
        throw UsageError(std::string(what) +
                         " must look like 127.0.0.1:8080 or [::1]:8080, not \"" +
                         std::string(text) + "\"");
    }
    std::string_view host = text.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    }
    // Port 0 passes the bounds; an empty port text, as in "host:", fails inside parse_unsigned.
    const auto port = parse_unsigned(text.substr(colon + 1), what, 0, 65535);
    return ListenAddress{std::string(host), static_cast<unsigned short>(port)};
}

bool is_loopback_host(std::string_view host) {
    return accounts::is_loopback_address(host);
}

}  // namespace obrix::cli
