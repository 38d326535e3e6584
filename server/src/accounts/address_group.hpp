// The part of a client address that stands for one subscriber: an IPv4 address whole, an
// IPv6 address by its /64 (one customer's network gets a whole /64 and can pick any address).
#pragma once

#include <string>
#include <string_view>

namespace obrix::accounts {

// "192.0.2.7" for IPv4 (also when written as "::ffff:192.0.2.7"), "2001:db8:1:2::/64" for
// any address of that IPv6 network; text that is no address comes back unchanged.
std::string address_group(std::string_view address);

}  // namespace obrix::accounts
