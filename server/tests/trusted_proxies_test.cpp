// Whose address a request carries: the TCP peer's, or, from a trusted reverse proxy only, the
// one X-Forwarded-For names, walking from the right past trusted proxies.
#include <gtest/gtest.h>

#include <stdexcept>

#include "http/trusted_proxies.hpp"

namespace obrix::http {
namespace {

TEST(TrustedProxies, ClientAddressFromForwardedFor) {
    const auto proxies = TrustedProxies::parse("127.0.0.1, 10.0.0.0/8,fd12:3456::/32");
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
             {"fd12:3456::1", "198.51.100.1", "198.51.100.1"},
             {"fd12:3457::1", "198.51.100.1", "fd12:3457::1"},  // just outside the /32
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
    for (const char* wrong : {"localhost", "10.0.0.0/33", "::/129", "10.0.0.0/", "1.2.3.4/x",
                              "10.0.0.0/8/8", "300.1.1.1"}) {
        EXPECT_THROW(TrustedProxies::parse(wrong), std::invalid_argument) << wrong;
    }
}

// Whoever is inside a trusted range may name any address in X-Forwarded-For, so a range as wide
// as the internet, or wider than one operator's network, is refused: at most an IPv4 /8 or an
// IPv6 /32, and an IPv6 range that holds IPv4-mapped addresses is held to the IPv4 bound.
TEST(TrustedProxies, RangesWiderThanOneNetworkAreRefused) {
    struct Case {
        const char* list;
        bool accepted;
        const char* trusted = nullptr;  // an address an accepted range then trusts
    };
    for (const Case& c : std::initializer_list<Case>{
             {"0.0.0.0/0", false},
             {"::/0", false},
             {"127.0.0.1, 0.0.0.0/0", false},  // one wide entry spoils the list
             {"10.0.0.0/7", false},
             {"10.0.0.0/8", true, "10.255.0.1"},
             {"2001:db8::/31", false},
             {"2001:db8::/32", true, "2001:db8:ffff::1"},
             {"fd12:3456:789a::/48", true, "fd12:3456:789a:1::5"},
             {"::ffff:0:0/96", false},  // every IPv4 address, written as IPv6
             {"::/64", false},          // holds ::ffff:0:0/96 as well
             {"::ffff:10.0.0.0/103", false},
             {"::ffff:10.0.0.0/104", true, "10.1.2.3"},
             {"::1", true, "::1"},
             {"192.168.4.0/22", true, "192.168.5.9"},
         }) {
        if (!c.accepted) {
            try {
                TrustedProxies::parse(c.list);
                ADD_FAILURE() << c.list << " was accepted";
            } catch (const std::invalid_argument& error) {
                EXPECT_NE(std::string(error.what()).find("more than one network"),
                          std::string::npos)
                    << c.list << ": " << error.what();
            }
            continue;
        }
        EXPECT_TRUE(TrustedProxies::parse(c.list).trusts(c.trusted)) << c.list;
        EXPECT_FALSE(TrustedProxies::parse(c.list).trusts("198.51.100.1")) << c.list;
    }
}

// A forgotten --trusted-proxy: a peer on loopback or a private network that sends
// X-Forwarded-For is most likely the operator's own proxy, and is worth a warning; a peer on
// the internet writing the header is only a client playing games.
TEST(TrustedProxies, WhichIgnoredForwardingLooksLikeAForgottenProxy) {
    const TrustedProxies none;
    const auto some = TrustedProxies::parse("10.0.0.5");
    struct Case {
        const char* peer;
        bool with_none;
        bool with_some;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"127.0.0.1", true, true},
             {"127.8.9.10", true, true},
             {"::1", true, true},
             {"::ffff:127.0.0.1", true, true},
             {"10.0.0.5", true, false},  // trusted: nothing is ignored
             {"10.0.0.6", true, true},
             {"172.16.0.1", true, true},
             {"172.31.255.254", true, true},
             {"172.32.0.1", false, false},
             {"192.168.1.1", true, true},
             {"192.169.1.1", false, false},
             {"fd12:3456::1", true, true},
             {"fc00::1", true, true},
             {"fe80::1", false, false},
             {"203.0.113.9", false, false},
             {"2001:db8::1", false, false},
             {"not an address", false, false},
         }) {
        EXPECT_EQ(none.ignores_likely_proxy(c.peer), c.with_none) << c.peer;
        EXPECT_EQ(some.ignores_likely_proxy(c.peer), c.with_some) << c.peer;
    }
    const std::string warning = untrusted_proxy_warning("login", "127.0.0.1");
    EXPECT_NE(warning.find("login listener: 127.0.0.1 sends X-Forwarded-For, which is ignored"),
              std::string::npos)
        << warning;
    EXPECT_NE(warning.find("--trusted-proxy 127.0.0.1"), std::string::npos) << warning;
}

}  // namespace
}  // namespace obrix::http
