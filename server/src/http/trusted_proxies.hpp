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
    // "fd00::/8". Throws std::invalid_argument naming the entry that is neither.
    static TrustedProxies parse(std::string_view list);

    bool empty() const { return networks_.empty(); }
    bool trusts(std::string_view address) const;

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

}  // namespace obrix::http
