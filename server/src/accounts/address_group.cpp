/*
 * Parses client address text into one IPv6 form, with IPv4 written as IPv4-mapped, and derives
 * from it what the throttle keys and checks use: a subscriber's group, an IPv6 site's /48, and the
 * loopback and private-range tests. Every public function goes through parse_address, so text that
 * is no address is treated the same way throughout: it is its own group, has no network, and is
 * neither loopback nor private.
 */
#include "accounts/address_group.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace obrix::accounts {
namespace {

// An address as IPv6 (IPv4 as IPv4-mapped), or none for text that is no address.
std::optional<in6_addr> parse_address(std::string_view address) {
    // inet_pton needs a terminated string; anything longer than an address is no address.
    std::array<char, INET6_ADDRSTRLEN + 1> text{};
    // The zero-filled array is one byte longer than the longest text kept, so the copy below stays
    // in bounds and always leaves a terminator for inet_pton.
    if (address.empty() || address.size() >= text.size()) {
        return std::nullopt;
    }
    std::copy(address.begin(), address.end(), text.begin());
    in6_addr v6{};
    in_addr v4{};
    if (::inet_pton(AF_INET, text.data(), &v4) == 1) {
        v6.s6_addr[10] = v6.s6_addr[11] = 0xFF;
        std::memcpy(&v6.s6_addr[12], &v4, sizeof v4);
        return v6;
    }
    if (::inet_pton(AF_INET6, text.data(), &v6) == 1) {
        return v6;
    }
    return std::nullopt;
}

}  // namespace

std::string address_group(std::string_view address) {
    std::optional<in6_addr> v6 = parse_address(address);
    if (!v6) {
        return std::string(address);
    }
    std::array<char, INET6_ADDRSTRLEN> out{};
    // An IPv4 address, plain or IPv4-mapped, is its own group, so both spellings are counted as
    // one.
    if (IN6_IS_ADDR_V4MAPPED(&*v6)) {
        in_addr v4{};
        std::memcpy(&v4, &v6->s6_addr[12], sizeof v4);
        return ::inet_ntop(AF_INET, &v4, out.data(), out.size());
    }
    // Zeroing bytes 8 to 15 keeps the first 64 bits: 2001:db8:1:2:aaaa::1 gives 2001:db8:1:2::/64.
    std::fill(std::begin(v6->s6_addr) + 8, std::end(v6->s6_addr), 0);
    return std::string(::inet_ntop(AF_INET6, &*v6, out.data(), out.size())) + "/64";
}

std::string address_network(std::string_view address) {
    std::optional<in6_addr> v6 = parse_address(address);
    if (!v6 || IN6_IS_ADDR_V4MAPPED(&*v6)) {
        return {};
    }
    // Zeroing from byte 6 keeps the first 48 bits: 2001:db8:1:2::5 gives 2001:db8:1::/48.
    std::fill(std::begin(v6->s6_addr) + 6, std::end(v6->s6_addr), 0);
    std::array<char, INET6_ADDRSTRLEN> out{};
    return std::string(::inet_ntop(AF_INET6, &*v6, out.data(), out.size())) + "/48";
}

bool is_loopback_address(std::string_view address) {
    const std::optional<in6_addr> v6 = parse_address(address);
    // In the mapped form the first IPv4 byte is s6_addr[12], so every 127.x.y.z counts.
    return v6 &&
           (IN6_IS_ADDR_LOOPBACK(&*v6) || (IN6_IS_ADDR_V4MAPPED(&*v6) && v6->s6_addr[12] == 127));
}

bool is_private_address(std::string_view address) {
    const std::optional<in6_addr> v6 = parse_address(address);
    if (!v6) {
        return false;
    }
    const std::uint8_t* bytes = v6->s6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&*v6)) {
        const std::uint8_t* v4 = bytes + 12;
        return v4[0] == 127 || v4[0] == 10 || (v4[0] == 172 && (v4[1] & 0xF0) == 16) ||
               (v4[0] == 192 && v4[1] == 168);
    }
    // fc00::/7 means a first byte of 0xFC or 0xFD; clearing the low bit maps both to 0xFC.
    return IN6_IS_ADDR_LOOPBACK(&*v6) || (bytes[0] & 0xFE) == 0xFC;
}

}  // namespace obrix::accounts
