// The accounts in a SQLite file, for one machine: created with mode 0600 in a 0700 folder,
// written in WAL mode so `user` commands can run beside the server.
#pragma once

#include <filesystem>
#include <mutex>

#include "accounts/account_store.hpp"
#include "accounts/sqlite_db.hpp"

namespace obrix::accounts {

class SqliteAccountStore final : public AccountStore {
public:
    // Opens the file, creating it (mode 0600) and its table when missing.
    explicit SqliteAccountStore(const std::filesystem::path& file);

    std::optional<Account> find_by_username(std::string_view username) override;
    std::optional<Account> find_by_phone(std::string_view phone) override;
    std::vector<Account> list() override;

    std::int64_t add(const NewAccount& account, std::int64_t now) override;
    bool set_password_hash(std::string_view username, std::string_view hash,
                           std::int64_t now) override;
    bool set_disabled(std::string_view username, bool disabled, std::int64_t now) override;
    bool set_expiry(std::string_view username, std::optional<std::int64_t> expires_at,
                    std::int64_t now) override;

private:
    std::optional<Account> find_one(std::string_view sql, std::string_view value);

    std::mutex mutex_;
    Database db_;
};

}  // namespace obrix::accounts
