// The account database on a real SQLite file: lookups by name or telephone number, unique
// names and numbers, updates, and a file that only its owner can read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "accounts/account_store.hpp"
#include "accounts_test_support.hpp"

namespace obrix::accounts {
namespace {

constexpr std::int64_t kNow = 1'750'000'000;

class AccountStoreTest : public ::testing::Test {
protected:
    obrix::testing::TemporaryFolder folder;
    std::filesystem::path file = folder / "nested/data/accounts.db";
    AccountStore store{file};

    std::int64_t add(const std::string& name, std::optional<std::string> phone = std::nullopt) {
        return store.add(NewAccount{name, std::move(phone), "hash-of-" + name, std::nullopt}, kNow);
    }
};

TEST_F(AccountStoreTest, FindsByUserNameInAnyCaseOrByPhoneInAnySpelling) {
    const auto id = add("Minji", "01012345678");
    for (const char* typed :
         {"Minji", "minji", "  MINJI ", "010-1234-5678", "010 1234 5678", "(010) 1234.5678"}) {
        const auto account = store.find_by_identifier(typed);
        ASSERT_TRUE(account.has_value()) << typed;
        EXPECT_EQ(account->id, id) << typed;
        EXPECT_EQ(account->username, "Minji");
        EXPECT_EQ(account->password_hash, "hash-of-Minji");
    }
    for (const char* typed : {"minj", "01012345679", "", "Minji2"}) {
        EXPECT_FALSE(store.find_by_identifier(typed).has_value()) << typed;
    }
}

TEST_F(AccountStoreTest, UserNamesAndPhonesAreUnique) {
    add("minji", "01012345678");
    EXPECT_THROW(add("MINJI"), AccountExists);
    EXPECT_THROW(add("seoyeon", "01012345678"), AccountExists);
    EXPECT_NO_THROW(add("seoyeon", "01087654321"));
    EXPECT_NO_THROW(add("jiho"));
    EXPECT_NO_THROW(add("hana")) << "many accounts may have no phone";
    EXPECT_EQ(store.list().size(), 4u);
}

TEST_F(AccountStoreTest, UpdatesReachOnlyExistingAccounts) {
    add("minji");
    EXPECT_TRUE(store.set_disabled("minji", true, kNow));
    EXPECT_TRUE(store.set_expiry("minji", kNow + 60, kNow));
    EXPECT_TRUE(store.set_password_hash("minji", "new-hash", kNow));
    const auto account = store.find_by_username("minji");
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(account->disabled);
    EXPECT_EQ(account->expires_at, kNow + 60);
    EXPECT_EQ(account->password_hash, "new-hash");

    EXPECT_TRUE(store.set_expiry("minji", std::nullopt, kNow));
    EXPECT_FALSE(store.find_by_username("minji")->expires_at.has_value());

    EXPECT_FALSE(store.set_disabled("nobody", true, kNow));
    EXPECT_FALSE(store.set_expiry("nobody", kNow, kNow));
    EXPECT_FALSE(store.set_password_hash("nobody", "x", kNow));
}

TEST_F(AccountStoreTest, AccountIsUsableUntilDisabledOrExpired) {
    Account account;
    EXPECT_TRUE(account.usable_at(kNow));
    account.expires_at = kNow + 1;
    EXPECT_TRUE(account.usable_at(kNow));
    EXPECT_FALSE(account.usable_at(kNow + 1)) << "the expiry instant itself is too late";
    account.expires_at.reset();
    account.disabled = true;
    EXPECT_FALSE(account.usable_at(kNow));
}

TEST_F(AccountStoreTest, QuotesInNamesAreJustData) {
    const std::string name = "o'brien\"; DROP TABLE accounts; --";
    add(name);
    ASSERT_TRUE(store.find_by_identifier(name).has_value());
    EXPECT_EQ(store.list().size(), 1u);
}

TEST_F(AccountStoreTest, FileIsPrivateAndSurvivesReopening) {
    add("minji");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    AccountStore reopened(file);
    EXPECT_TRUE(reopened.find_by_username("minji").has_value());
}

}  // namespace
}  // namespace obrix::accounts
