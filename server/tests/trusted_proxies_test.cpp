// Whose address a request carries: the TCP peer's, or, from a trusted reverse proxy only, the
// one X-Forwarded-For names, walking from the right past trusted proxies.
#include <gtest/gtest.h>

#include <stdexcept>

#include "http/trusted_proxies.hpp"

namespace obrix::http {
namespace {

TEST(TrustedProxies, ClientAddressFromForwardedFor) {
    const auto proxies = TrustedProxies::parse("127.0.0.1, 10.0.0.0/8,fd00::/8");
    struct Case {
        const char* peer;
        const char* forwarded_for;
        const char* client;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"203.0.113.9", "198.51.100.1", "203.0.113.9"},  // not a proxy: header ignored
             {"127.0.0.1", "", "127.0.0.1"},                  // a proxy that names nobody
             {"127.0.0.1", "198.51.100.1", "198.51.100.1"},
             {"127.0.0.1", " 198.51.100.1 ", "198.51.100.1"},
             // A client may write its own header; nginx appends the real peer on the right.
             {"127.0.0.1", "6.6.6.6, 198.51.100.1", "198.51.100.1"},
             // Through two proxies of ours, the first untrusted address from the right.
             {"127.0.0.1", "198.51.100.1, 10.1.2.3", "198.51.100.1"},
             {"127.0.0.1", "10.1.2.3", "10.1.2.3"},  // all trusted: the leftmost known
             {"127.0.0.1", "2001:db8::7", "2001:db8::7"},
             {"fd12::1", "198.51.100.1", "198.51.100.1"},
             {"::ffff:127.0.0.1", "198.51.100.1", "198.51.100.1"},
             // Garbage stops the walk at the last good address.
             {"127.0.0.1", "not-an-address", "127.0.0.1"},
             {"127.0.0.1", "198.51.100.1, unknown", "127.0.0.1"},
             {"127.0.0.1", "1.2.3.4, 198.51.100.1:8080", "127.0.0.1"},
             {"11.0.0.1", "198.51.100.1", "11.0.0.1"},  // just outside 10.0.0.0/8
         }) {
        EXPECT_EQ(proxies.client_address(c.peer, c.forwarded_for), c.client)
            << c.peer << " / " << c.forwarded_for;
    }
}

TEST(TrustedProxies, NobodyIsTrustedByDefault) {
    const TrustedProxies none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.client_address("127.0.0.1", "198.51.100.1"), "127.0.0.1");
}

TEST(TrustedProxies, PrefixesAndMistakes) {
    const auto proxies = TrustedProxies::parse("192.168.4.0/22,::1");
    EXPECT_TRUE(proxies.trusts("192.168.7.255"));
    EXPECT_FALSE(proxies.trusts("192.168.8.0"));
    EXPECT_TRUE(proxies.trusts("::1"));
    EXPECT_FALSE(proxies.trusts("::2"));
    EXPECT_TRUE(TrustedProxies::parse("0.0.0.0/0").trusts("8.8.8.8"));
    for (const char* wrong : {"localhost", "10.0.0.0/33", "::/129", "10.0.0.0/", "1.2.3.4/x",
                              "10.0.0.0/8/8", "300.1.1.1"}) {
        EXPECT_THROW(TrustedProxies::parse(wrong), std::invalid_argument) << wrong;
    }
}

}  // namespace
}  // namespace obrix::http
