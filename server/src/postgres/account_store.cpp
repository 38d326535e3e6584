#include "postgres/account_store.hpp"

namespace obrix::postgres {
namespace {

using accounts::Account;

#define OBRIX_ACCOUNT_COLUMNS \
    "SELECT id, username, phone, password_hash, disabled, expires_at, created_at FROM accounts "
#define OBRIX_BY_USERNAME "WHERE lower(username COLLATE \"C\") = lower($1 COLLATE \"C\")"

constexpr std::string_view kByUsername = OBRIX_ACCOUNT_COLUMNS OBRIX_BY_USERNAME;
constexpr std::string_view kByPhone = OBRIX_ACCOUNT_COLUMNS "WHERE phone = $1";
constexpr std::string_view kAll = OBRIX_ACCOUNT_COLUMNS "ORDER BY lower(username COLLATE \"C\")";

constexpr std::string_view kInsert =
    "INSERT INTO accounts (username, phone, password_hash, disabled, expires_at, created_at, "
    "updated_at) VALUES ($1, $2, $3, false, $4, $5, $5) RETURNING id";
constexpr std::string_view kSetPassword =
    "UPDATE accounts SET password_hash = $2, updated_at = $3 " OBRIX_BY_USERNAME;
constexpr std::string_view kSetDisabled =
    "UPDATE accounts SET disabled = $2, updated_at = $3 " OBRIX_BY_USERNAME;
constexpr std::string_view kSetExpiry =
    "UPDATE accounts SET expires_at = $2, updated_at = $3 " OBRIX_BY_USERNAME;

#undef OBRIX_BY_USERNAME
#undef OBRIX_ACCOUNT_COLUMNS

Account read_account(const Result& rows, int row) {
    return Account{
        .id = rows.integer(row, 0),
        .username = rows.text(row, 1),
        .phone = rows.optional_text(row, 2),
        .password_hash = rows.text(row, 3),
        .disabled = rows.boolean(row, 4),
        .expires_at = rows.optional_integer(row, 5),
        .created_at = rows.integer(row, 6),
    };
}

}  // namespace

PostgresAccountStore::PostgresAccountStore(std::shared_ptr<SharedConnection> connection)
    : connection_(std::move(connection)) {}

std::optional<Account> PostgresAccountStore::find_one(std::string_view sql,
                                                      std::string_view value) {
    // No name or number holds a NUL, and PostgreSQL's text could not carry one.
    if (value.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return connection_->use(
        [&](Connection& connection) -> std::optional<Account> {
            const Result rows = connection.run(sql, {param(value)});
            if (rows.rows() == 0) {
                return std::nullopt;
            }
            return read_account(rows, 0);
        },
        true);
}

std::optional<Account> PostgresAccountStore::find_by_username(std::string_view username) {
    return find_one(kByUsername, username);
}

std::optional<Account> PostgresAccountStore::find_by_phone(std::string_view phone) {
    return find_one(kByPhone, phone);
}

std::vector<Account> PostgresAccountStore::list() {
    return connection_->use(
        [&](Connection& connection) {
            const Result rows = connection.run(kAll);
            std::vector<Account> accounts;
            for (int row = 0; row < rows.rows(); ++row) {
                accounts.push_back(read_account(rows, row));
            }
            return accounts;
        },
        true);
}

std::int64_t PostgresAccountStore::add(const accounts::NewAccount& account, std::int64_t now) {
    // Not repeated after a lost connection: the first try may have gone through, and a second
    // would then report the new account as taken.
    return connection_->use(
        [&](Connection& connection) {
            try {
                return connection
                    .run(kInsert,
                         {param(account.username), param(account.phone),
                          param(account.password_hash), param(account.expires_at), param(now)})
                    .integer(0, 0);
            } catch (const PgError& error) {
                if (error.is_unique_violation()) {
                    throw accounts::AccountExists(
                        "an account with this user name or telephone number exists");
                }
                throw;
            }
        },
        false);
}

bool PostgresAccountStore::update(std::string_view sql, std::vector<Param> params) {
    // Setting a value twice leaves it as once, so these may be repeated.
    return connection_->use(
        [&](Connection& connection) {
            const Result result = connection.run(sql, params);
            return result.affected() > 0;
        },
        true);
}

bool PostgresAccountStore::set_password_hash(std::string_view username, std::string_view hash,
                                             std::int64_t now) {
    return update(kSetPassword, {param(username), param(hash), param(now)});
}

bool PostgresAccountStore::set_disabled(std::string_view username, bool disabled,
                                        std::int64_t now) {
    return update(kSetDisabled, {param(username),
                                 param(std::string_view(disabled ? "true" : "false")), param(now)});
}

bool PostgresAccountStore::set_expiry(std::string_view username,
                                      std::optional<std::int64_t> expires_at, std::int64_t now) {
    return update(kSetExpiry, {param(username), param(expires_at), param(now)});
}

}  // namespace obrix::postgres
