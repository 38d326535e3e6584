// The sign-in rules against a real account file: one answer for unknown names and wrong
// passwords, disabled and expired accounts, and throttling per account and per address.
#include <gtest/gtest.h>

#include "accounts/login_service.hpp"
#include "accounts/sqlite_account_store.hpp"
#include "accounts_test_support.hpp"

namespace obrix::accounts {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPassword = "correct horse battery";
constexpr const char* kAddress = "192.0.2.10";

class LoginServiceTest : public ::testing::Test {
protected:
    // The rules do not depend on how hard the hash is; the cheapest Argon2id keeps this fast.
    static void SetUpTestSuite() {
        password_hash_ = new std::string(hash_password(kPassword, HashCost::minimal()));
    }
    static void TearDownTestSuite() { delete password_hash_; }

    void SetUp() override {
        store.add(NewAccount{"minji", "01012345678", *password_hash_, std::nullopt}, seconds());
    }

    std::int64_t seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }
    LoginResult login(std::string_view who, std::string_view password,
                      std::string_view address = kAddress) {
        return service.login(who, password, address);
    }

    static std::string* password_hash_;

    obrix::testing::TemporaryFolder folder;
    SqliteAccountStore store{folder / "accounts.db"};
    PasswordVerifier verifier{HashCost::minimal()};
    TokenSigner signer{std::vector<unsigned char>(32, 7), 1h};
    LoginThrottle throttle{ThrottlePolicy{.failures_per_account = 5,
                                          .failures_per_address = 20,
                                          .window = std::chrono::seconds(900)}};
    SystemTime now = SystemTime(std::chrono::seconds(1'750'000'000));
    LoginService service{store, verifier, signer, throttle, [this] { return now; }};
};

std::string* LoginServiceTest::password_hash_ = nullptr;

TEST_F(LoginServiceTest, RightPasswordByNameOrPhoneGivesAToken) {
    for (const char* who : {"minji", "010-1234-5678"}) {
        const LoginResult result = login(who, kPassword);
        ASSERT_EQ(result.status, LoginStatus::Success) << who;
        const auto claims = signer.verify(result.token, now);
        ASSERT_TRUE(claims.has_value()) << who;
        EXPECT_EQ(claims->subject, "minji");
        EXPECT_EQ(claims->expires_at - claims->issued_at, 3600);
    }
}

TEST_F(LoginServiceTest, UnknownNameAndWrongPasswordLookTheSame) {
    const auto checks_before = verifier.checks();
    const LoginResult unknown = login("seoyeon", kPassword);
    EXPECT_EQ(verifier.checks(), checks_before + 1) << "an unknown name still costs one check";
    const LoginResult wrong = login("minji", "not the password");
    EXPECT_EQ(verifier.checks(), checks_before + 2);

    EXPECT_EQ(unknown.status, LoginStatus::BadCredentials);
    EXPECT_EQ(wrong.status, LoginStatus::BadCredentials);
    EXPECT_TRUE(unknown.token.empty());
    EXPECT_TRUE(wrong.token.empty());
}

TEST_F(LoginServiceTest, DisabledOrExpiredShowsOnlyAfterTheRightPassword) {
    struct Case {
        const char* name;
        bool disabled;
        std::optional<std::int64_t> expires_in;
        LoginStatus with_right_password;
    };
    const std::vector<Case> cases = {
        {"disabled", true, std::nullopt, LoginStatus::Inactive},
        {"expired a second ago", false, -1, LoginStatus::Inactive},
        {"expiring this very second", false, 0, LoginStatus::Inactive},
        {"expiring in a second", false, 1, LoginStatus::Success},
        {"enabled again, no expiry", false, std::nullopt, LoginStatus::Success},
    };
    for (const Case& c : cases) {
        store.set_disabled("minji", c.disabled, seconds());
        store.set_expiry("minji",
                         c.expires_in ? std::optional(seconds() + *c.expires_in) : std::nullopt,
                         seconds());
        EXPECT_EQ(login("minji", kPassword).status, c.with_right_password) << c.name;
        EXPECT_EQ(login("minji", "wrong password").status, LoginStatus::BadCredentials)
            << c.name << ": a wrong password must not reveal the account's state";
        login("minji", kPassword);  // clears the failure just made
    }
}

TEST_F(LoginServiceTest, FiveFailuresBlockTheAccountUntilTheWindowPasses) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(login("minji", "wrong password").status, LoginStatus::BadCredentials);
        now += 10s;
    }
    const auto checks_before = verifier.checks();
    const LoginResult blocked = login("MINJI", kPassword);
    EXPECT_EQ(blocked.status, LoginStatus::Throttled) << "even the right password waits";
    EXPECT_EQ(blocked.retry_after, 850s) << "the first failure leaves the window 900 s after it";
    EXPECT_EQ(verifier.checks(), checks_before) << "a blocked attempt checks no password";
    EXPECT_EQ(login("010-1234-5678", kPassword).status, LoginStatus::Throttled)
        << "the phone number names the same account";

    now += 850s;
    EXPECT_EQ(login("minji", kPassword).status, LoginStatus::Success);
}

TEST_F(LoginServiceTest, UnknownNamesAreThrottledLikeRealOnes) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(login("Seoyeon", "guess").status, LoginStatus::BadCredentials);
    }
    EXPECT_EQ(login("seoyeon", "guess").status, LoginStatus::Throttled);
}

TEST_F(LoginServiceTest, SuccessClearsTheAccountCount) {
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(login("minji", "wrong password").status, LoginStatus::BadCredentials);
        }
        EXPECT_EQ(login("minji", kPassword).status, LoginStatus::Success) << "round " << round;
    }
}

TEST_F(LoginServiceTest, TwentyFailuresBlockTheAddressForEveryName) {
    for (int i = 0; i < 20; ++i) {
        login("guess" + std::to_string(i), "guess");
    }
    EXPECT_EQ(login("minji", kPassword).status, LoginStatus::Throttled);
    EXPECT_EQ(login("minji", kPassword, "192.0.2.99").status, LoginStatus::Success)
        << "another address is not affected";
}

TEST(PasswordHash, AccountsGetArgon2idAtTheInteractiveLimits) {
    const std::string hash = hash_password("a fine password");
    EXPECT_TRUE(hash.starts_with("$argon2id$v=19$m=65536,t=2,p=1$")) << hash;
    EXPECT_NE(hash_password("a fine password"), hash) << "every hash has its own salt";
    PasswordVerifier verifier;
    EXPECT_TRUE(verifier.verify(hash, "a fine password"));
    EXPECT_FALSE(verifier.verify(hash, "a fine passwore"));
    EXPECT_FALSE(verifier.verify(std::nullopt, "a fine password"));
    EXPECT_FALSE(verifier.verify(std::string("not a hash"), "a fine password"));
}

TEST(LoginThrottle, KeysBeyondTheCapAreNotTracked) {
    LoginThrottle throttle(ThrottlePolicy{.failures_per_account = 1,
                                          .failures_per_address = 100,
                                          .window = std::chrono::seconds(60),
                                          .max_keys = 2});
    const SystemTime t0{std::chrono::seconds(1000)};
    throttle.record_failure("a", "x", t0);
    throttle.record_failure("b", "y", t0);
    throttle.record_failure("c", "z", t0);
    EXPECT_TRUE(throttle.blocked("a", "-", t0).has_value());
    EXPECT_TRUE(throttle.blocked("b", "-", t0).has_value());
    EXPECT_FALSE(throttle.blocked("c", "-", t0).has_value()) << "the table was full";
    // Once the old entries expire they make room again.
    const SystemTime later = t0 + std::chrono::seconds(61);
    throttle.record_failure("c", "z", later);
    EXPECT_TRUE(throttle.blocked("c", "-", later).has_value());
    EXPECT_FALSE(throttle.blocked("a", "-", later).has_value());
}

}  // namespace
}  // namespace obrix::accounts
