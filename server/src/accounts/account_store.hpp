// The accounts in a SQLite file: user name, optional telephone number, Argon2id hash, a
// disabled flag and an optional expiry. Safe to share between threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/sqlite_db.hpp"

namespace obrix::accounts {

struct Account {
    std::int64_t id = 0;
    std::string username;
    std::optional<std::string> phone;  // digits only, see normalize_phone
    std::string password_hash;
    bool disabled = false;
    std::optional<std::int64_t> expires_at;  // Unix seconds; from then on sign-in is refused
    std::int64_t created_at = 0;

    bool usable_at(std::int64_t now) const {
        return !disabled && (!expires_at || now < *expires_at);
    }
};

struct NewAccount {
    std::string username;
    std::optional<std::string> phone;
    std::string password_hash;
    std::optional<std::int64_t> expires_at;
};

class AccountExists : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AccountStore {
public:
    // Opens the file, creating it (mode 0600) and its table when missing.
    explicit AccountStore(const std::filesystem::path& file);

    // What someone typed to sign in: a telephone number in any usual spelling, or a user name
    // (compared without regard to ASCII case).
    std::optional<Account> find_by_identifier(std::string_view identifier);
    std::optional<Account> find_by_username(std::string_view username);
    std::vector<Account> list();

    // Throws AccountExists when the user name or the telephone number is taken.
    std::int64_t add(const NewAccount& account, std::int64_t now);
    // Each returns false when there is no such user.
    bool set_password_hash(std::string_view username, std::string_view hash, std::int64_t now);
    bool set_disabled(std::string_view username, bool disabled, std::int64_t now);
    bool set_expiry(std::string_view username, std::optional<std::int64_t> expires_at,
                    std::int64_t now);

private:
    std::optional<Account> find_one(std::string_view sql, std::string_view value);

    std::mutex mutex_;
    Database db_;
};

}  // namespace obrix::accounts
