// The account store's rules on both engines, one suite run against each: a real SQLite file
// and a real PostgreSQL database. Lookups by name or telephone number, unique names and
// numbers, updates, odd names as plain data, and accounts that outlive a reopening.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "accounts/sqlite_account_store.hpp"
#include "accounts_test_support.hpp"
#include "postgres/account_store.hpp"
#include "postgres_cluster.hpp"

namespace obrix::accounts {
namespace {

// A fixed time passed to every write, so created_at and the expiry checks compare against a known
// value.
constexpr std::int64_t kNow = 1'750'000'000;

struct OnSqlite {
    obrix::testing::TemporaryFolder folder;
    // The path is nested, so opening must create the missing folders; FileIsPrivate checks the
    // folder's mode too.
    std::filesystem::path file = folder / "nested/data/accounts.db";

    std::unique_ptr<AccountStore> open() { return std::make_unique<SqliteAccountStore>(file); }
};

struct OnPostgres {
    // Each fixture gets its own database from one shared cluster, so tests do not see each other's
    // accounts.
    std::string uri = obrix::testing::PostgresCluster::shared().create_database();

    std::unique_ptr<AccountStore> open() {
        return std::make_unique<postgres::PostgresAccountStore>(
            std::make_shared<postgres::SharedConnection>(uri));
    }
};

template <typename Engine>
class AccountStoreTest : public ::testing::Test {
protected:
    Engine engine;
    // Opened while the fixture is built, after engine, because members are initialised in
    // declaration order.
    std::unique_ptr<AccountStore> store = engine.open();

    std::int64_t add(const std::string& name, std::optional<std::string> phone = std::nullopt) {
        // The hash is derived from the name, so tests can tell which account a lookup returned.
        return store->add(NewAccount{name, std::move(phone), "hash-of-" + name, std::nullopt},
                          kNow);
    }
};

using Engines = ::testing::Types<OnSqlite, OnPostgres>;
class EngineNames {
public:
    template <typename T>
    static std::string GetName(int) {
        // Gives the typed tests readable engine suffixes instead of index numbers.
        return std::is_same_v<T, OnSqlite> ? "Sqlite" : "Postgres";
    }
};
TYPED_TEST_SUITE(AccountStoreTest, Engines, EngineNames);

TYPED_TEST(AccountStoreTest, FindsByUserNameInAnyCaseOrByPhoneInAnySpelling) {
    const auto id = this->add("Minji", "01012345678");
    for (const char* typed :
         {"Minji", "minji", "  MINJI ", "010-1234-5678", "010 1234 5678", "(010) 1234.5678"}) {
        const auto account = this->store->find_by_identifier(typed);
        ASSERT_TRUE(account.has_value()) << typed;
        EXPECT_EQ(account->id, id) << typed;
        EXPECT_EQ(account->username, "Minji");
        EXPECT_EQ(account->password_hash, "hash-of-Minji");
        EXPECT_EQ(account->created_at, kNow);
    }
    // No prefix or near-miss digit matches, and % and _ are taken literally, not as wildcards.
    for (const char* typed : {"minj", "01012345679", "", "Minji2", "Minji%", "M_nji"}) {
        EXPECT_FALSE(this->store->find_by_identifier(typed).has_value()) << typed;
    }
}

TYPED_TEST(AccountStoreTest, CaseIsFoldedForAsciiOnly) {
    this->add("Émile");
    this->add("서연");
    EXPECT_TRUE(this->store->find_by_username("Émile").has_value());
    // Only ASCII letters fold: É stays as it is while MILE lowercases, so ÉMILE finds Émile but
    // émile does not.
    EXPECT_TRUE(this->store->find_by_username("ÉMILE").has_value()) << "ASCII letters fold";
    EXPECT_FALSE(this->store->find_by_username("émile").has_value()) << "É and é differ";
    EXPECT_NO_THROW(this->add("émile")) << "so both names may exist";
    EXPECT_TRUE(this->store->find_by_username("서연").has_value());
}

TYPED_TEST(AccountStoreTest, UserNamesAndPhonesAreUnique) {
    this->add("minji", "01012345678");
    // Uniqueness ignores case as lookup does, and a phone already held blocks a second account.
    EXPECT_THROW(this->add("MINJI"), AccountExists);
    EXPECT_THROW(this->add("seoyeon", "01012345678"), AccountExists);
    EXPECT_NO_THROW(this->add("seoyeon", "01087654321"));
    EXPECT_NO_THROW(this->add("jiho"));
    // Accounts without a phone do not collide with each other.
    EXPECT_NO_THROW(this->add("hana")) << "many accounts may have no phone";
    const auto accounts = this->store->list();
    // Four accounts remain: minji, seoyeon, jiho and hana; the two rejected adds left nothing
    // behind.
    ASSERT_EQ(accounts.size(), 4u);
    // Sorted by name, hana comes first and seoyeon last.
    EXPECT_EQ(accounts.front().username, "hana") << "listed by name";
    EXPECT_EQ(accounts.back().username, "seoyeon");
}

TYPED_TEST(AccountStoreTest, UpdatesReachOnlyExistingAccounts) {
    this->add("minji");
    auto& store = *this->store;
    // Updates find the account by name in the same case-insensitive way as lookup.
    EXPECT_TRUE(store.set_disabled("MINJI", true, kNow)) << "any case names the account";
    EXPECT_TRUE(store.set_expiry("minji", kNow + 60, kNow));
    EXPECT_TRUE(store.set_password_hash("minji", "new-hash", kNow));
    auto account = store.find_by_username("minji");
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(account->disabled);
    EXPECT_EQ(account->expires_at, kNow + 60);
    EXPECT_EQ(account->password_hash, "new-hash");

    // nullopt clears the expiry rather than keeping the old one.
    EXPECT_TRUE(store.set_expiry("minji", std::nullopt, kNow));
    EXPECT_TRUE(store.set_disabled("minji", false, kNow));
    account = store.find_by_username("minji");
    EXPECT_FALSE(account->expires_at.has_value());
    EXPECT_FALSE(account->disabled);

    // Unknown names give false rather than throwing.
    EXPECT_FALSE(store.set_disabled("nobody", true, kNow));
    EXPECT_FALSE(store.set_expiry("nobody", kNow, kNow));
    EXPECT_FALSE(store.set_password_hash("nobody", "x", kNow));
}

TYPED_TEST(AccountStoreTest, QuotesInNamesAreJustData) {
    // Quotes and SQL text in a name must be stored as given, and the table still holds just this
    // one account afterwards.
    const std::string name = "o'brien\"; DROP TABLE accounts; --";
    this->add(name);
    ASSERT_TRUE(this->store->find_by_identifier(name).has_value());
    EXPECT_EQ(this->store->list().size(), 1u);
}

// libpq hands text over up to its first NUL, so "minji" followed by a NUL and more would look
// for "minji" there: no identifier with a control character names anyone, on either engine.
TYPED_TEST(AccountStoreTest, AnIdentifierWithAControlCharacterFindsNobody) {
    // The account exists, so each miss below is due to the control character alone.
    this->add("minji", "01012345678");
    using namespace std::string_literals;
    // The s literals keep the embedded NULs, which a plain char pointer would cut at the first
    // one.
    for (const std::string& typed :
         {"minji\0"s, "minji\0x"s, "min\0ji"s, "\0minji"s, "010-1234-5678\0"s, "01012345678\0 1"s,
          "minji\x01"s, "mi\x7Fnji"s, "\x1B[1mminji"s}) {
        SCOPED_TRACE(::testing::PrintToString(typed));
        EXPECT_FALSE(this->store->find_by_identifier(typed).has_value());
    }
    EXPECT_FALSE(this->store->find_by_username("minji\0"s).has_value());
    EXPECT_FALSE(this->store->find_by_phone("01012345678\0"s).has_value());
    // Tab is a control character too, yet at the ends it is trimmed before any check.
    EXPECT_TRUE(this->store->find_by_identifier(" minji\t").has_value())
        << "spaces and tabs around what was typed are still trimmed";
}

TYPED_TEST(AccountStoreTest, AccountsSurviveReopening) {
    this->add("minji", "01012345678");
    // Dropping the store closes it before a second one opens the same file or database.
    this->store.reset();
    const auto reopened = this->engine.open();
    const auto account = reopened->find_by_identifier("010-1234-5678");
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->username, "minji");
}

TEST(AccountStoreRules, AccountIsUsableUntilDisabledOrExpired) {
    // A default account has no expiry and is not disabled, so it is usable.
    Account account;
    EXPECT_TRUE(account.usable_at(kNow));
    account.expires_at = kNow + 1;
    EXPECT_TRUE(account.usable_at(kNow));
    // Expiry is exclusive: the account is usable only strictly before expires_at.
    EXPECT_FALSE(account.usable_at(kNow + 1)) << "the expiry instant itself is too late";
    account.expires_at.reset();
    account.disabled = true;
    // Being disabled alone makes the account unusable, with no expiry set.
    EXPECT_FALSE(account.usable_at(kNow));
}

TEST(SqliteAccountStore, FileIsPrivate) {
    OnSqlite engine;
    engine.open()->add(NewAccount{"minji", std::nullopt, "hash", std::nullopt}, kNow);
    struct stat info {};
    ASSERT_EQ(::stat(engine.file.c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving owner read-write only for the file and
    // owner-only access for its folder.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(engine.file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace obrix::accounts
