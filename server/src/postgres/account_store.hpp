// The accounts in PostgreSQL, for several server instances sharing one database: the same
// rules as the SQLite store, every statement parameterised.
#pragma once

#include <memory>
#include <string>

#include "accounts/account_store.hpp"
#include "postgres/shared_connection.hpp"

namespace obrix::postgres {

class PostgresAccountStore final : public accounts::AccountStore {
public:
    // Connects and creates or updates the schema; throws PgError when it cannot.
    explicit PostgresAccountStore(std::shared_ptr<SharedConnection> connection);

    std::optional<accounts::Account> find_by_username(std::string_view username) override;
    std::optional<accounts::Account> find_by_phone(std::string_view phone) override;
    std::vector<accounts::Account> list() override;

    std::int64_t add(const accounts::NewAccount& account, std::int64_t now) override;
    bool set_password_hash(std::string_view username, std::string_view hash,
                           std::int64_t now) override;
    bool set_disabled(std::string_view username, bool disabled, std::int64_t now) override;
    bool set_expiry(std::string_view username, std::optional<std::int64_t> expires_at,
                    std::int64_t now) override;

private:
    std::optional<accounts::Account> find_one(std::string_view sql, std::string_view value);
    bool update(std::string_view sql, std::vector<Param> params);

    std::shared_ptr<SharedConnection> connection_;
};

}  // namespace obrix::postgres
