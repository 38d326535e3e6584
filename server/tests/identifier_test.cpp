// What may be typed as a sign-in identifier, and what may become a user name or a password.
#include <gtest/gtest.h>

#include <vector>

#include "accounts/identifier.hpp"

namespace obrix::accounts {
namespace {

TEST(Identifier, TelephoneNumbersInUsualSpellings) {
    struct Case {
        const char* typed;
        std::optional<std::string> normalized;
    };
    const std::vector<Case> cases = {
        {"01012345678", "01012345678"},
        {"010-1234-5678", "01012345678"},
        {" (010) 1234.5678 ", "01012345678"},
        {"+82 10-1234-5678", "+821012345678"},
        {"1234567", "1234567"},
        {"123456", std::nullopt},            // too short
        {"1234567890123456", std::nullopt},  // too long
        {"010-1234-567a", std::nullopt},
        {"82+1012345678", std::nullopt},  // a plus only leads
        {"minji", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalize_phone(c.typed), c.normalized) << '"' << c.typed << '"';
    }
}

TEST(Identifier, UserNames) {
    struct Case {
        std::string name;
        bool acceptable;
    };
    const std::vector<Case> cases = {
        {"minji", true},
        {"김민지", true},
        {"user.name-01", true},
        {"a", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"", false},
        {" minji", false},
        {"minji ", false},
        {"min\tji", false},
        {"010-1234-5678", false},  // would be read as a telephone number
        {"12345", false},          // too short for a number but still no letter
        {"\xC3\x28", false},       // broken UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!username_problem(c.name).has_value(), c.acceptable) << '"' << c.name << '"';
    }
}

TEST(Identifier, Utf8Validity) {
    EXPECT_TRUE(is_valid_utf8("plain ascii"));
    EXPECT_TRUE(is_valid_utf8("연승법"));
    EXPECT_TRUE(is_valid_utf8("\xF0\x9F\x98\x80"));  // an emoji, four bytes
    EXPECT_FALSE(is_valid_utf8("\xE2\x82"));         // cut short
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));         // overlong slash
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));     // a surrogate
    EXPECT_FALSE(is_valid_utf8("\xFF"));
}

TEST(Identifier, PasswordLength) {
    EXPECT_TRUE(password_problem("1234567").has_value());
    EXPECT_FALSE(password_problem("12345678").has_value());
    EXPECT_TRUE(password_problem("비밀번호입니다").has_value()) << "seven characters";
    EXPECT_FALSE(password_problem("비밀번호입니다!").has_value());
    EXPECT_TRUE(password_problem(std::string(1025, 'x')).has_value());
}

}  // namespace
}  // namespace obrix::accounts
