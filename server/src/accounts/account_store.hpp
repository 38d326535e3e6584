// The accounts: user name, optional telephone number, Argon2id hash, a disabled flag and an
// optional expiry. One interface, kept in SQLite on one machine or in PostgreSQL when shared.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Every implementation is safe to share between threads, compares user names without regard
// to ASCII case and keeps user names and telephone numbers unique.
class AccountStore {
public:
    virtual ~AccountStore() = default;

    // What someone typed to sign in: a telephone number in any usual spelling, or a user name.
    std::optional<Account> find_by_identifier(std::string_view identifier);
    virtual std::optional<Account> find_by_username(std::string_view username) = 0;
    // `phone` as normalize_phone gives it.
    virtual std::optional<Account> find_by_phone(std::string_view phone) = 0;
    // Ordered by user name.
    virtual std::vector<Account> list() = 0;

    // Throws AccountExists when the user name or the telephone number is taken.
    virtual std::int64_t add(const NewAccount& account, std::int64_t now) = 0;
    // Each returns false when there is no such user.
    virtual bool set_password_hash(std::string_view username, std::string_view hash,
                                   std::int64_t now) = 0;
    virtual bool set_disabled(std::string_view username, bool disabled, std::int64_t now) = 0;
    virtual bool set_expiry(std::string_view username, std::optional<std::int64_t> expires_at,
                            std::int64_t now) = 0;
};

}  // namespace obrix::accounts
