#include "accounts/address_group.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace obrix::accounts {

std::string address_group(std::string_view address) {
    // inet_pton needs a terminated string; anything longer than an address is no address.
    std::array<char, INET6_ADDRSTRLEN + 1> text{};
    if (address.empty() || address.size() >= text.size()) {
        return std::string(address);
    }
    std::copy(address.begin(), address.end(), text.begin());

    std::array<char, INET6_ADDRSTRLEN> out{};
    in_addr v4{};
    if (::inet_pton(AF_INET, text.data(), &v4) == 1) {
        return ::inet_ntop(AF_INET, &v4, out.data(), out.size());
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.data(), &v6) != 1) {
        return std::string(address);
    }
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
        return ::inet_ntop(AF_INET, &v4, out.data(), out.size());
    }
    std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), 0);
    return std::string(::inet_ntop(AF_INET6, &v6, out.data(), out.size())) + "/64";
}

}  // namespace obrix::accounts
