// The sign-in rules against a real account file: one answer for unknown names and wrong
// passwords, disabled and expired accounts, what attackers can and cannot do to a user, and
// what the throttle tells them (nothing) about which names and numbers exist.
#include <gtest/gtest.h>

#include <functional>

#include "accounts/login_service.hpp"
#include "accounts/memory_throttle_store.hpp"
#include "accounts/sqlite_account_store.hpp"
#include "accounts_test_support.hpp"

namespace obrix::accounts {
namespace {

using namespace std::chrono_literals;

// The one right password in these tests: every account is hashed from it, and a step with
// right_password false sends "wrong password" instead.
constexpr const char* kPassword = "correct horse battery";
// The client address login() uses when a test names none, so the failures of the simpler tests all
// count against this one address.
constexpr const char* kAddress = "192.0.2.10";

// Each test gets a fresh account file in its own temporary folder, holding the one account "minji"
// with number 01012345678. Both clocks are plain fields that only the test moves; the throttle
// store and the service read them through lambdas capturing this, so a change shows up at their
// next call.
class LoginServiceTest : public ::testing::Test {
protected:
    // The rules do not depend on how hard the hash is; the cheapest Argon2id keeps this fast.
    static void SetUpTestSuite() {
        // Made once for the whole suite and kept until TearDownTestSuite deletes it. SetUp
        // dereferences it for every test, which works because gtest runs SetUpTestSuite before the
        // suite's first test.
        password_hash_ = new std::string(hash_password(kPassword, HashCost::minimal()));
    }
    static void TearDownTestSuite() { delete password_hash_; }

    void SetUp() override {
        // No expiry, so the account stays valid until a test calls set_disabled or set_expiry. Its
        // creation time is the wall clock in whole seconds.
        store.add(NewAccount{"minji", "01012345678", *password_hash_, std::nullopt}, seconds());
    }

    // The wall clock as whole seconds since the epoch, the unit the store takes for times and
    // expiries; at the start this is 1750000000.
    std::int64_t seconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    }
    // Signs in through the fixture's service, from kAddress unless the caller names an address.
    LoginResult login(std::string_view who, std::string_view password,
                      std::string_view address = kAddress) {
        return service.login(who, password, address);
    }

    static std::string* password_hash_;

    // Members are built in declaration order, so the folder exists before the store opens a file
    // in it, and store, verifier, signer and throttle all exist before service takes them.
    obrix::testing::TemporaryFolder folder;
    SqliteAccountStore store{folder / "accounts.db"};
    PasswordVerifier verifier{HashCost::minimal()};
    // Tokens last one hour, which is where the 3600 seconds checked below comes from.
    TokenSigner signer{std::vector<unsigned char>(32, 7), 1h};
    // The throttle's clock. It starts an hour past the clock's epoch and moves only when a test
    // adds to it.
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};
    // Default bounds, the steady field as its clock, and a 32-byte key of its own, separate from
    // the signer's.
    LoginThrottle throttle{std::make_shared<MemoryThrottleStore>(MemoryThrottleStore::Bounds{},
                                                                 [this] { return steady; }),
                           std::vector<unsigned char>(32, 9)};
    SystemTime now = SystemTime(std::chrono::seconds(1'750'000'000));
    // The service reads `now` through the lambda, so moving `now` in a test moves the service's
    // clock too.
    LoginService service{store, verifier, signer, throttle, [this] { return now; }};
};

std::string* LoginServiceTest::password_hash_ = nullptr;

TEST_F(LoginServiceTest, RightPasswordByNameOrPhoneGivesAToken) {
    // The name and the dashed spelling of the number must both resolve to the same subject.
    for (const char* who : {"minji", "010-1234-5678"}) {
        const LoginResult result = login(who, kPassword);
        ASSERT_EQ(result.status, LoginStatus::Success) << who;
        // The token is verified at the same `now` it was issued at, so it cannot have expired yet.
        const auto claims = signer.verify(result.token, now);
        ASSERT_TRUE(claims.has_value()) << who;
        EXPECT_EQ(claims->subject, "minji");
        EXPECT_EQ(claims->expires_at - claims->issued_at, 3600);
    }
}

TEST_F(LoginServiceTest, UnknownNameAndWrongPasswordLookTheSame) {
    // verifier.checks() counts the passwords checked. Both failures below must cost exactly one
    // check each, so an unknown name does the same work as a known one.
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
    // expires_in is counted from `now`. An expiry a second ago or at the current second both give
    // Inactive, and only one a second ahead gives Success, so an expiry equal to the current
    // second already counts as past.
    const std::vector<Case> cases = {
        {"disabled", true, std::nullopt, LoginStatus::Inactive},
        {"expired a second ago", false, -1, LoginStatus::Inactive},
        {"expiring this very second", false, 0, LoginStatus::Inactive},
        {"expiring in a second", false, 1, LoginStatus::Success},
        {"enabled again, no expiry", false, std::nullopt, LoginStatus::Success},
    };
    for (const Case& c : cases) {
        // Each case sets both the disabled flag and the expiry, so no case inherits the account
        // state left by the one before.
        store.set_disabled("minji", c.disabled, seconds());
        store.set_expiry("minji",
                         c.expires_in ? std::optional(seconds() + *c.expires_in) : std::nullopt,
                         seconds());
        EXPECT_EQ(login("minji", kPassword).status, c.with_right_password) << c.name;
        EXPECT_EQ(login("minji", "wrong password").status, LoginStatus::BadCredentials)
            << c.name << ": a wrong password must not reveal the account's state";
        // Without it, each case's wrong attempt would add to the failures counted at kAddress, and
        // five failures there are enough to block the pair.
        login("minji", kPassword);  // clears the failure just made
    }
}

// What an attacker can do, step by step: each step is an attempt (or several) with what it
// must get; `later` moves both clocks on first.
struct Step {
    // The step's fields: the identifier typed, the client address, which password to send, and the
    // status the step must get.
    std::string who;
    std::string address;
    bool right_password;
    LoginStatus expected;
    // A negative hold means the step's delay is not compared; the loop below checks it only when
    // it is zero or more.
    std::chrono::milliseconds delay{-1};  // the answer's hold, when it matters
    // Added to both clocks before the attempt is made.
    std::chrono::seconds later{0};
};

struct Scenario {
    const char* title;
    // The step list is built only when the scenario runs.
    std::function<std::vector<Step>()> steps;
};

// The address the owner signs in from successfully at the start of most scenarios.
constexpr const char* kOwner = "198.51.100.7";

std::string attacker(int i) {
    return "203.0." + std::to_string(113 + i / 250) + "." + std::to_string(i % 250 + 1);
}

// 200 addresses, each guessing until its own pair is blocked, a guess a second: the pace the
// account's allowance lets them keep.
std::vector<Step> distributed_attack_on(const std::string& who) {
    // 200 addresses times six attempts makes 1200 steps, a second apart, so the run covers 1200
    // seconds of both clocks.
    std::vector<Step> steps;
    for (int i = 0; i < 200; ++i) {
        for (int guess = 0; guess < 5; ++guess) {
            // Each of these five failures must be answered with no hold at all (0 ms).
            steps.push_back({who, attacker(i), false, LoginStatus::BadCredentials, 0ms, 1s});
        }
        // The sixth attempt from the same address is refused; its hold is not compared.
        steps.push_back({who, attacker(i), false, LoginStatus::Throttled, -1ms, 1s});
    }
    return steps;
}

// Takes the first list by value and appends to it, so that calls can be nested with braced lists,
// as the scenarios do.
std::vector<Step> then(std::vector<Step> steps, const std::vector<Step>& more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

TEST_F(LoginServiceTest, WhatAttackersCanAndCannotDo) {
    const std::vector<Scenario> scenarios = {
        {"guesses from 200 other addresses never stop the owner at theirs",
         [] {
             // The owner signs in, the 200 addresses guess, and afterwards the owner still gets in
             // at kOwner, by name and by number, with no hold.
             return then(then({{"minji", kOwner, true, LoginStatus::Success, 0ms}},
                              distributed_attack_on("minji")),
                         {{"minji", kOwner, true, LoginStatus::Success, 0ms},
                          {"010-1234-5678", kOwner, true, LoginStatus::Success, 0ms}});
         }},
        {"the owner at a new address during that attack signs in at once",
         [] {
             // The guesses spell the name in capitals; the owner then signs in from an address
             // never seen before and must still get through with no hold.
             return then(distributed_attack_on("MINJI"),
                         {{"minji", "198.51.100.8", true, LoginStatus::Success, 0ms}});
         }},
        {"guesses faster than the allowance wait their turn or are refused, before any check; "
         "the owner at their address goes first, and at a new one gets the next turn",
         [] {
             // The owner signs in first, so kOwner has a success on record before the guesses
             // start.
             std::vector<Step> steps = {{"minji", kOwner, true, LoginStatus::Success, 0ms}};
             for (int i = 0; i < 12; ++i) {
                 // The hold is max(0, i - 4) seconds. Guesses 0 to 4 are held 0 ms, guess 5 is
                 // held 1000 ms, and guess 8 is held 4000 ms. Guesses 9 to 11 are refused instead.
                 // Only guess 0 moves the clocks, by 60 s; the rest all arrive at the same
                 // instant.
                 const auto turn = std::chrono::milliseconds(std::max(0, i - 4) * 1000);
                 steps.push_back({"minji", attacker(i), false,
                                  i < 9 ? LoginStatus::BadCredentials : LoginStatus::Throttled,
                                  i < 9 ? turn : -1ms, i == 0 ? std::chrono::seconds(60) : 0s});
             }
             // At kOwner the owner still gets 0 ms. At a new address the first try is refused, and
             // a second later the next try succeeds with a 4000 ms hold.
             return then(steps,
                         {{"minji", kOwner, true, LoginStatus::Success, 0ms},
                          {"minji", "198.51.100.8", true, LoginStatus::Throttled},
                          {"minji", "198.51.100.8", true, LoginStatus::Success, 4000ms, 1s}});
         }},
        {"the owner's own typing mistakes at a trusted address are not slowed",
         [] {
             std::vector<Step> steps = {{"minji", kOwner, true, LoginStatus::Success, 0ms}};
             // Four wrong passwords, one fewer than the five that block a pair, each with no hold,
             // and then a success.
             for (int i = 0; i < 4; ++i) {
                 steps.push_back({"minji", kOwner, false, LoginStatus::BadCredentials, 0ms});
             }
             steps.push_back({"minji", kOwner, true, LoginStatus::Success, 0ms});
             return steps;
         }},
        {"one address hammering one account is blocked there only, until the window ends",
         [] {
             std::vector<Step> steps;
             for (int i = 0; i < 5; ++i) {
                 steps.push_back({"minji", attacker(0), false, LoginStatus::BadCredentials});
             }
             // After five failures even the right password from that address is refused, while
             // kOwner still succeeds. 900 seconds later the same address gets in again.
             return then(steps, {{"minji", attacker(0), true, LoginStatus::Throttled},
                                 {"minji", kOwner, true, LoginStatus::Success},
                                 {"minji", attacker(0), true, LoginStatus::Success,
                                  std::chrono::milliseconds(-1), std::chrono::seconds(900)}});
         }},
        {"guesses spread over many accounts from one address are stopped",
         [] {
             std::vector<Step> steps;
             // Twenty names, one failure each, from one address. The 21st name is refused, and so
             // is the real account with its right password from that address, though another
             // address is not refused.
             for (int i = 0; i < 20; ++i) {
                 steps.push_back(
                     {"user" + std::to_string(i), attacker(0), false, LoginStatus::BadCredentials});
             }
             return then(steps, {{"user99", attacker(0), false, LoginStatus::Throttled},
                                 {"minji", attacker(0), true, LoginStatus::Throttled},
                                 {"minji", attacker(1), true, LoginStatus::Success}});
         }},
        {"addresses of one IPv6 /64 count as one",
         [] {
             std::vector<Step> steps;
             // Five failures from five different addresses inside 2001:db8:1:2::/64. A sixth
             // address in the same /64 is refused, while the next /64 is not.
             for (int i = 0; i < 5; ++i) {
                 steps.push_back({"minji", "2001:db8:1:2::" + std::to_string(i + 1), false,
                                  LoginStatus::BadCredentials});
             }
             return then(steps, {{"minji", "2001:db8:1:2:ffff::9", true, LoginStatus::Throttled},
                                 {"minji", "2001:db8:1:3::1", true, LoginStatus::Success}});
         }},
        {"the /64s of one IPv6 /48 are stopped together after five /64s' worth of failures",
         [] {
             std::vector<Step> steps;
             for (int i = 0; i < 100; ++i) {
                 // i / 20 spreads the 100 failures over five /64s, 0 to 4 under 2001:db8:5::/48,
                 // twenty names each. A sixth /64 of that /48 is then refused, and a different /48
                 // is not.
                 steps.push_back({"user" + std::to_string(i),
                                  "2001:db8:5:" + std::to_string(i / 20) + "::1", false,
                                  LoginStatus::BadCredentials});
             }
             return then(steps, {{"minji", "2001:db8:5:ff::1", true, LoginStatus::Throttled},
                                 {"minji", "2001:db8:6::1", true, LoginStatus::Success}});
         }},
        {"unknown names are throttled like real ones",
         [] {
             std::vector<Step> steps;
             for (int i = 0; i < 5; ++i) {
                 // Five failures on a name no account has. The sixth spells it in lower case and
                 // is still refused, so these spellings share one count.
                 steps.push_back({"Seoyeon", attacker(0), false, LoginStatus::BadCredentials});
             }
             return then(steps, {{"seoyeon", attacker(0), false, LoginStatus::Throttled}});
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.title);
        // A year on, the previous scenario's counts and trust have all run out.
        steady += std::chrono::hours(24 * 365);
        now += std::chrono::hours(24 * 365);
        int step_number = 0;
        // Steps are built fresh for each scenario.
        for (const Step& step : scenario.steps()) {
            ++step_number;
            // Both clocks move together, so the throttle's window and the service's wall time stay
            // in step.
            steady += step.later;
            now += step.later;
            const LoginResult result =
                login(step.who, step.right_password ? kPassword : "wrong password", step.address);
            ASSERT_EQ(result.status, step.expected)
                << "step " << step_number << ": " << step.who << " from " << step.address;
            if (step.delay.count() >= 0) {
                EXPECT_EQ(result.delay, step.delay) << "step " << step_number;
            }
        }
    }
}

TEST_F(LoginServiceTest, AThrottledAttemptChecksNoPasswordAndSaysWhenToComeBack) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(login("minji", "wrong password").status, LoginStatus::BadCredentials);
        // Only the throttle's clock moves, 10 s after each failure, so the block check comes 50 s
        // after the first failure.
        steady += 10s;
    }
    const auto checks_before = verifier.checks();
    const LoginResult blocked = login("minji", kPassword);
    EXPECT_EQ(blocked.status, LoginStatus::Throttled);
    // The block comes from the name and address counted together.
    EXPECT_EQ(blocked.refused_by, ThrottleBlock::Pair);
    // A 900 s window opened at the first failure, checked 50 s later: 900 - 50 = 850 s.
    EXPECT_EQ(blocked.retry_after, 850s) << "the window opened with the first failure";
    EXPECT_EQ(verifier.checks(), checks_before) << "a blocked attempt checks no password";
}

TEST_F(LoginServiceTest, ANameLongerThanAnyStoredOneIsRefusedBeforeAnyLookUp) {
    const auto checks_before = verifier.checks();
    for (int i = 0; i < 50; ++i) {
        // 65 bytes is one more than the 64 a name may have.
        const LoginResult result = login(std::string(65, 'a'), kPassword);
        ASSERT_EQ(result.status, LoginStatus::BadCredentials);
        EXPECT_FALSE(result.account_id.has_value());
    }
    // Fifty refusals, and none of them cost a password check.
    EXPECT_EQ(verifier.checks(), checks_before) << "no password was checked";
    EXPECT_EQ(login("minji", kPassword).status, LoginStatus::Success)
        << "and none of it counted against the address";
    // 64 bytes passes the length check, so it is looked up and, though unknown, costs a check. The
    // +2 counts this check and the successful sign-in above.
    const LoginResult longest = login(std::string(64, 'a'), kPassword);
    EXPECT_EQ(longest.status, LoginStatus::BadCredentials);
    EXPECT_EQ(verifier.checks(), checks_before + 2) << "64 bytes can be a name: it is checked";
}

// Counts the look-ups made through it, so that a test can see that none was.
class CountingStore final : public AccountStore {
public:
    // Forwards every call to the wrapped store; only the two find calls add to lookups.
    explicit CountingStore(AccountStore& store) : store_(store) {}
    std::optional<Account> find_by_username(std::string_view username) override {
        ++lookups;
        return store_.find_by_username(username);
    }
    std::optional<Account> find_by_phone(std::string_view phone) override {
        ++lookups;
        return store_.find_by_phone(phone);
    }
    std::vector<Account> list() override { return store_.list(); }
    std::int64_t add(const NewAccount& account, std::int64_t now) override {
        return store_.add(account, now);
    }
    bool set_password_hash(std::string_view username, std::string_view hash,
                           std::int64_t now) override {
        return store_.set_password_hash(username, hash, now);
    }
    bool set_disabled(std::string_view username, bool disabled, std::int64_t now) override {
        return store_.set_disabled(username, disabled, now);
    }
    bool set_expiry(std::string_view username, std::optional<std::int64_t> expires_at,
                    std::int64_t now) override {
        return store_.set_expiry(username, expires_at, now);
    }
    int lookups = 0;

private:
    // Held by reference, so the wrapped store must outlive this wrapper.
    AccountStore& store_;
};

// No name or number has a control character, so one typed with it (NUL included, which
// PostgreSQL's client library would cut the text at) gets the ordinary 401 before anything is
// looked up, checked or counted.
TEST_F(LoginServiceTest, AControlCharacterInTheIdentifierGetsTheOrdinaryAnswerBeforeAnyLookUp) {
    using namespace std::string_literals;
    // A second service over the counting store. It shares the fixture's verifier, signer and
    // throttle, so checks and throttle counts are seen by both services.
    CountingStore counting(store);
    LoginService guarded{counting, verifier, signer, throttle, [this] { return now; }};
    const auto checks_before = verifier.checks();
    // The s suffix makes std::string literals, so bytes after an embedded NUL are kept; a plain
    // char pointer would end the text at the NUL.
    for (const std::string& typed : {"minji\0"s, "minji\0x"s, "min\0ji"s, "010-1234-5678\0"s,
                                     "minji\x01"s, "mi\x7Fnji"s, "\x1B[1mminji"s, "min\nji"s}) {
        SCOPED_TRACE(::testing::PrintToString(typed));
        // Ten tries of each of eight spellings, 80 attempts from kAddress, far past the five
        // failures that block a pair there.
        for (int i = 0; i < 10; ++i) {
            const LoginResult result = guarded.login(typed, kPassword, kAddress);
            ASSERT_EQ(result.status, LoginStatus::BadCredentials);
            EXPECT_FALSE(result.account_id.has_value());
            EXPECT_TRUE(result.token.empty());
        }
    }
    EXPECT_EQ(counting.lookups, 0) << "nothing was looked up";
    EXPECT_EQ(verifier.checks(), checks_before) << "no password was checked";
    EXPECT_EQ(guarded.login("minji", kPassword, kAddress).status, LoginStatus::Success)
        << "and none of it counted against the address";
    // The one look-up is the successful sign-in just made.
    EXPECT_EQ(counting.lookups, 1);
}

// One sign-in service over accounts of its own, with clocks the test moves.
struct World {
    // Every account is added with time 0.
    explicit World(std::vector<NewAccount> accounts) {
        for (const NewAccount& account : accounts) {
            store.add(account, 0);
        }
    }
    LoginResult login(const std::string& who, const std::string& address) {
        // Always the wrong password, so no guess in a world ever succeeds or clears a count.
        return service.login(who, "not the password", address);
    }
    void later(std::chrono::seconds by) {
        steady += by;
        now += by;
    }

    obrix::testing::TemporaryFolder folder;
    SqliteAccountStore store{folder / "accounts.db"};
    PasswordVerifier verifier{HashCost::minimal()};
    TokenSigner signer{std::vector<unsigned char>(32, 7), 1h};
    std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};
    LoginThrottle throttle{std::make_shared<MemoryThrottleStore>(MemoryThrottleStore::Bounds{},
                                                                 [this] { return steady; }),
                           std::vector<unsigned char>(32, 9)};
    SystemTime now = SystemTime(std::chrono::seconds(1'750'000'000));
    LoginService service{store, verifier, signer, throttle, [this] { return now; }};
};

// The same wrong guesses, in worlds where the name and the number belong to one account, to two
// accounts, or to nobody: every answer, its Retry-After and its wait are the same in each, so
// what the throttle does says nothing about which identifiers exist or share an account.
TEST(LoginOracle, TheThrottleAnswersAlikeWhoeverTheIdentifiersBelongTo) {
    // Hashed once and shared by the accounts of all four worlds.
    const std::string hash = hash_password(kPassword, HashCost::minimal());
    struct Guess {
        std::string who;
        std::string address;
        std::chrono::seconds later{0};
    };
    std::vector<Guess> script;
    // Five failures on the name from one address, then the number and other spellings of both.
    for (int i = 0; i < 5; ++i) {
        script.push_back({"minji", "203.0.113.1"});
    }
    for (const char* who : {"010-1234-5678", "01012345678", "010 0000 0000", "MINJI", "seoyeon"}) {
        script.push_back({who, "203.0.113.1"});
    }
    // Guesses from many addresses at once, the name and the number in turn.
    for (int i = 0; i < 24; ++i) {
        script.push_back({i % 2 ? "010-1234-5678" : "minji", "198.51.100." + std::to_string(i)});
    }
    // The number from the first address, after the name's block ended; then the name again.
    script.push_back({"01012345678", "203.0.113.1", std::chrono::seconds(901)});
    script.push_back({"minji", "203.0.113.1"});

    // Runs the whole script in a fresh world and writes each answer as one line of text: status,
    // Retry-After and hold. Comparing these lines shows exactly which guess differs.
    const auto answers = [&](std::vector<NewAccount> accounts) {
        World world(std::move(accounts));
        std::vector<std::string> seen;
        for (const Guess& guess : script) {
            world.later(guess.later);
            const LoginResult result = world.login(guess.who, guess.address);
            seen.push_back(guess.who + " from " + guess.address + ": status " +
                           std::to_string(static_cast<int>(result.status)) + ", retry after " +
                           std::to_string(result.retry_after.count()) + " s, held " +
                           std::to_string(result.delay.count()) + " ms");
        }
        return seen;
    };
    // Four worlds: name and number on one account, on two accounts, on nobody, and the name alone.
    // Each world is compared line by line with the one that has nobody.
    const auto one_account = answers({{"minji", "01012345678", hash, std::nullopt}});
    const auto two_accounts = answers(
        {{"minji", std::nullopt, hash, std::nullopt}, {"jiho", "01012345678", hash, std::nullopt}});
    const auto nobody = answers({});
    const auto name_only = answers({{"minji", std::nullopt, hash, std::nullopt}});
    ASSERT_EQ(one_account.size(), script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ(one_account[i], nobody[i]) << "guess " << i;
        EXPECT_EQ(two_accounts[i], nobody[i]) << "guess " << i;
        EXPECT_EQ(name_only[i], nobody[i]) << "guess " << i;
    }
}

TEST(PasswordHash, AccountsGetArgon2idAtTheInteractiveLimits) {
    // The default cost. The prefix names Argon2id version 19 with m=65536, t=2 and p=1.
    const std::string hash = hash_password("a fine password");
    EXPECT_TRUE(hash.starts_with("$argon2id$v=19$m=65536,t=2,p=1$")) << hash;
    // Hashing the same password twice gives two different hashes.
    EXPECT_NE(hash_password("a fine password"), hash) << "every hash has its own salt";
    PasswordVerifier verifier;
    EXPECT_TRUE(verifier.verify(hash, "a fine password"));
    EXPECT_FALSE(verifier.verify(hash, "a fine passwore"));
    // No stored hash, or a string that is not a hash, both give false.
    EXPECT_FALSE(verifier.verify(std::nullopt, "a fine password"));
    EXPECT_FALSE(verifier.verify(std::string("not a hash"), "a fine password"));
}

}  // namespace
}  // namespace obrix::accounts
