// What a client address stands for: the part that is one subscriber (an IPv4 address whole, an
// IPv6 address by its /64, since one customer's network gets a whole /64 and can pick any
// address), an IPv6 site's /48, and whether it is this machine's own or a private network's.
#pragma once

#include <string>
#include <string_view>

namespace obrix::accounts {

// "192.0.2.7" for IPv4 (also when written as "::ffff:192.0.2.7"), "2001:db8:1:2::/64" for
// any address of that IPv6 network; text that is no address comes back unchanged.
std::string address_group(std::string_view address);

// "2001:db8:1::/48" for any IPv6 address of that /48, one site's network; empty for IPv4
// addresses (also when IPv4-mapped) and for text that is no address.
std::string address_network(std::string_view address);

// Whether `address` is one of this machine's own: 127.0.0.0/8 or ::1 (also IPv4-mapped). Text
// that is no address, a name such as "localhost" included, is not.
bool is_loopback_address(std::string_view address);

// Whether `address` is loopback or in a private range (10.0.0.0/8, 172.16.0.0/12,
// 192.168.0.0/16, fc00::/7): where an operator's own machines stand, not internet clients.
bool is_private_address(std::string_view address);

}  // namespace obrix::accounts
