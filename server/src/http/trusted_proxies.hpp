// Who sent a request: the TCP peer, unless the peer is a reverse proxy the operator trusts,
// in which case the address the proxy forwarded for (X-Forwarded-For, read from the right).
// Anyone else's X-Forwarded-For is ignored: a client could write anything there.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace obrix::http {

class TrustedProxies {
public:
    TrustedProxies() = default;

    // A comma-separated list of addresses and networks: "127.0.0.1", "10.0.0.0/8", "::1",
    // "fd12:3456:789a::/48". Throws std::invalid_argument naming the entry that is neither, or
    // that spans more than one network (see kWidestIpv4Prefix).
    static TrustedProxies parse(std::string_view list);

    // The widest networks that may be trusted. Whoever is inside may name any address in
    // X-Forwarded-For, so a range must stay within one operator's own network: no single
    // network is wider than an IPv4 /8 (10.0.0.0/8, the widest private range and the widest
    // block ever given to one holder) or an IPv6 /32 (what a registry gives one provider).
    static constexpr int kWidestIpv4Prefix = 8;
    static constexpr int kWidestIpv6Prefix = 32;

    bool empty() const { return networks_.empty(); }
    bool trusts(std::string_view address) const;

    // Whether X-Forwarded-For from `peer` is ignored although `peer`, on loopback or a private
    // network, looks like a reverse proxy of the operator's own: then every client behind it
    // shares its address, and their failed sign-ins block one another.
    bool ignores_likely_proxy(std::string_view peer) const;

    // The client's address for a request from `peer` carrying `forwarded_for`, the
    // X-Forwarded-For value (entries appended left to right by each proxy on the way).
    // Walking from the right past trusted proxies, the first other address is the client's;
    // a malformed entry stops the walk at the last address known good.
    std::string client_address(std::string_view peer, std::string_view forwarded_for) const;

private:
    struct Network {
        std::array<std::uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
        int prefix = 128;
    };
    static std::optional<std::array<std::uint8_t, 16>> parse_address(std::string_view text);

    std::vector<Network> networks_;
};

// The one log line for requests from `peer` whose X-Forwarded-For is ignored although `peer`
// looks like a reverse proxy of the operator's own (see ignores_likely_proxy).
std::string untrusted_proxy_warning(std::string_view listener, std::string_view peer);

}  // namespace obrix::http
