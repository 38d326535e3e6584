/*
 * Parses the operator's trusted list into networks stored as 16 IPv6 bytes, with IPv4 mapped into
 * the ::ffff block, so one prefix comparison serves both families. parse() rejects entries that
 * are not addresses, that carry bad prefix lengths, or that are wider than the allowed bounds.
 * trusts() checks a parsed address against each network in turn. client_address() uses trusts() to
 * peel X-Forwarded-For entries from the right while the current hop is trusted.
 */
#include "http/trusted_proxies.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "accounts/address_group.hpp"
#include "accounts/identifier.hpp"

namespace obrix::http {
namespace {

constexpr int kMappedPrefix = 96;  // ::ffff:a.b.c.d
constexpr std::array<std::uint8_t, 16> kMappedBlock = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

// Compares the first `prefix` bits a byte at a time, masking the last byte to the bits left. For
// example, prefix 20 compares two whole bytes and then the top 4 bits of the third. A prefix of 0
// matches every address.
bool in_network(const std::array<std::uint8_t, 16>& address,
                const std::array<std::uint8_t, 16>& network, int prefix) {
    for (int bit = 0; bit < prefix; bit += 8) {
        const int bits = std::min(8, prefix - bit);
        const auto mask = static_cast<std::uint8_t>(0xFF << (8 - bits));
        if ((address[bit / 8] & mask) != (network[bit / 8] & mask)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::array<std::uint8_t, 16>> TrustedProxies::parse_address(std::string_view text) {
    text = accounts::trim_spaces(text);
    // 45 characters bounds the longest textual IPv6 form, including one with an IPv4 tail, so
    // longer text is refused before it is copied.
    if (text.empty() || text.size() > 45) {
        return std::nullopt;
    }
    // inet_pton needs a NUL-terminated string, hence the copy.
    const std::string copy(text);
    std::array<std::uint8_t, 16> bytes{};
    in_addr v4{};
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1) {
        // IPv4 is stored as IPv4-mapped IPv6, so it compares against the same network bytes that
        // an IPv4 entry was parsed into.
        bytes[10] = bytes[11] = 0xFF;
        std::memcpy(&bytes[12], &v4, 4);
        return bytes;
    }
    if (::inet_pton(AF_INET6, copy.c_str(), bytes.data()) == 1) {
        return bytes;
    }
    return std::nullopt;
}

TrustedProxies TrustedProxies::parse(std::string_view list) {
    TrustedProxies proxies;
    // Empty entries, from doubled or trailing commas, are skipped rather than rejected.
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view entry = accounts::trim_spaces(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry.empty()) {
            continue;
        }
        const auto slash = entry.find('/');
        const auto address = parse_address(entry.substr(0, slash));
        if (!address) {
            throw std::invalid_argument("\"" + std::string(entry) +
                                        "\" is not an IP address or network");
        }
        // The family comes from the text: no colon means IPv4, whose prefix must be 0 to 32 before
        // it is shifted by 96.
        const bool v4 = entry.substr(0, slash).find(':') == std::string_view::npos;
        // Without a slash, the entry is a single host with prefix 128.
        Network network{*address, 128};
        if (slash != std::string_view::npos) {
            const std::string_view digits = entry.substr(slash + 1);
            int prefix = -1;
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
            const int most = v4 ? 32 : 128;
            if (error != std::errc() || end != digits.data() + digits.size() || prefix < 0 ||
                prefix > most) {
                throw std::invalid_argument("\"" + std::string(entry) +
                                            "\" has a bad prefix length");
            }
            network.prefix = v4 ? kMappedPrefix + prefix : prefix;
        }
        // An IPv6 network that holds IPv4-mapped addresses trusts IPv4 clients too, so it is
        // held to the IPv4 bound: "::/64" would trust every IPv4 address.
        const bool holds_ipv4 =
            in_network(kMappedBlock, network.bytes, std::min(network.prefix, kMappedPrefix));
        if (holds_ipv4 ? network.prefix < kMappedPrefix + kWidestIpv4Prefix
                       : network.prefix < kWidestIpv6Prefix) {
            throw std::invalid_argument(
                "\"" + std::string(entry) +
                "\" spans more than one network; trust your proxies' own addresses or network "
                "(at most an IPv4 /" +
                std::to_string(kWidestIpv4Prefix) + " or an IPv6 /" +
                std::to_string(kWidestIpv6Prefix) +
                "), since anyone inside may name any address in X-Forwarded-For");
        }
        proxies.networks_.push_back(network);
    }
    return proxies;
}

bool TrustedProxies::trusts(std::string_view address) const {
    const auto bytes = parse_address(address);
    if (!bytes) {
        return false;
    }
    for (const Network& network : networks_) {
        if (in_network(*bytes, network.bytes, network.prefix)) {
            return true;
        }
    }
    return false;
}

bool TrustedProxies::ignores_likely_proxy(std::string_view peer) const {
    // True for a peer that accounts::is_private_address accepts but the list does not trust, the
    // case untrusted_proxy_warning reports.
    return accounts::is_private_address(peer) && !trusts(peer);
}

std::string TrustedProxies::client_address(std::string_view peer,
                                           std::string_view forwarded_for) const {
    std::string_view client = peer;
    // Each step takes the rightmost remaining entry, the hop the current trusted address reported.
    // The walk ends at the first untrusted address or when the header runs out. With a trusted
    // peer and a header "A, B" where B is trusted but A is not, the client is A.
    while (trusts(client) && !forwarded_for.empty()) {
        const auto comma = forwarded_for.rfind(',');
        const std::string_view entry = accounts::trim_spaces(
            comma == std::string_view::npos ? forwarded_for : forwarded_for.substr(comma + 1));
        forwarded_for =
            comma == std::string_view::npos ? std::string_view() : forwarded_for.substr(0, comma);
        // An unparsable entry ends the walk, leaving the last hop already reached as the client
        // instead of the malformed text.
        if (!parse_address(entry)) {
            break;
        }
        client = entry;
    }
    return std::string(client);
}

// Names the peer three times, the last in the form the operator can pass straight to
// --trusted-proxy.
std::string untrusted_proxy_warning(std::string_view listener, std::string_view peer) {
    const std::string who(peer);
    return std::string(listener) + " listener: " + who +
           " sends X-Forwarded-For, which is ignored: it is not in --trusted-proxy, so every "
           "client behind it counts as " +
           who +
           " and a few clients' failed sign-ins block them all; if it is your reverse proxy, "
           "start with --trusted-proxy " +
           who + " (OBRIX_TRUSTED_PROXY). Said once.";
}

}  // namespace obrix::http
