/*
 * Keeps accounts in one SQLite table through the Database and Statement wrappers. The constructor
 * turns on WAL and creates the table if it is missing. Each method then takes the mutex, prepares
 * its statement, binds parameters by number and steps it, so calls on one store run one at a time.
 * Lookups turn rows into Accounts with read_account, in the column order of the shared SELECT.
 * Updates report, through the count of changed rows, whether the user name matched.
 */
#include "accounts/sqlite_account_store.hpp"

namespace obrix::accounts {
namespace {

constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
    id            INTEGER PRIMARY KEY,
    username      TEXT NOT NULL UNIQUE COLLATE NOCASE,
    phone         TEXT UNIQUE,
    password_hash TEXT NOT NULL,
    disabled      INTEGER NOT NULL DEFAULT 0 CHECK (disabled IN (0, 1)),
    expires_at    INTEGER,
    created_at    INTEGER NOT NULL,
    updated_at    INTEGER NOT NULL
))";

// read_account reads by the positions of this column list, so the two must change together.
#define OBRIX_ACCOUNT_COLUMNS \
    "SELECT id, username, phone, password_hash, disabled, expires_at, created_at FROM accounts "

constexpr std::string_view kByUsername = OBRIX_ACCOUNT_COLUMNS "WHERE username = ?1";
constexpr std::string_view kByPhone = OBRIX_ACCOUNT_COLUMNS "WHERE phone = ?1";
constexpr std::string_view kAll = OBRIX_ACCOUNT_COLUMNS "ORDER BY username";

#undef OBRIX_ACCOUNT_COLUMNS

constexpr std::string_view kInsert =
    "INSERT INTO accounts (username, phone, password_hash, disabled, expires_at, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, 0, ?4, ?5, ?5)";
constexpr std::string_view kSetPassword =
    "UPDATE accounts SET password_hash = ?2, updated_at = ?3 WHERE username = ?1";
constexpr std::string_view kSetDisabled =
    "UPDATE accounts SET disabled = ?2, updated_at = ?3 WHERE username = ?1";
constexpr std::string_view kSetExpiry =
    "UPDATE accounts SET expires_at = ?2, updated_at = ?3 WHERE username = ?1";

// phone and expires_at may be NULL, hence the optional reads.
Account read_account(const Statement& row) {
    return Account{
        .id = row.integer(0),
        .username = row.text(1),
        .phone = row.optional_text(2),
        .password_hash = row.text(3),
        .disabled = row.integer(4) != 0,
        .expires_at = row.optional_integer(5),
        .created_at = row.integer(6),
    };
}

}  // namespace

SqliteAccountStore::SqliteAccountStore(const std::filesystem::path& file) : db_(file) {
    // WAL lets the server keep reading while a `user` command writes.
    db_.run("PRAGMA journal_mode = WAL");
    db_.run(kSchema);
}

std::optional<Account> SqliteAccountStore::find_one(std::string_view sql, std::string_view value) {
    std::lock_guard lock(mutex_);
    Statement statement = db_.prepare(sql);
    statement.bind(1, value);
    // No row gives nullopt; username and phone are unique, so at most one row can match.
    if (!statement.step()) {
        return std::nullopt;
    }
    return read_account(statement);
}

std::optional<Account> SqliteAccountStore::find_by_username(std::string_view username) {
    return find_one(kByUsername, username);
}

std::optional<Account> SqliteAccountStore::find_by_phone(std::string_view phone) {
    return find_one(kByPhone, phone);
}

std::vector<Account> SqliteAccountStore::list() {
    std::lock_guard lock(mutex_);
    Statement statement = db_.prepare(kAll);
    std::vector<Account> accounts;
    while (statement.step()) {
        accounts.push_back(read_account(statement));
    }
    return accounts;
}

std::int64_t SqliteAccountStore::add(const NewAccount& account, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement statement = db_.prepare(kInsert);
    statement.bind(1, account.username)
        .bind_or_null(
            2, account.phone ? std::optional<std::string_view>(*account.phone) : std::nullopt)
        .bind(3, account.password_hash)
        .bind_or_null(4, account.expires_at)
        .bind(5, now);
    try {
        statement.execute();
    } catch (const SqliteError& error) {
        // Any constraint failure is reported as an existing account; other SQLite errors pass
        // through unchanged.
        if (error.is_constraint()) {
            throw AccountExists("an account with this user name or telephone number exists");
        }
        throw;
    }
    // Read while the mutex is still held, so another insert through this store cannot change the
    // last row id first.
    return sqlite3_last_insert_rowid(db_.handle());
}

bool SqliteAccountStore::set_password_hash(std::string_view username, std::string_view hash,
                                           std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement statement = db_.prepare(kSetPassword);
    statement.bind(1, username).bind(2, hash).bind(3, now).execute();
    // Zero changes means no account had that user name (compared without regard to case).
    return statement.changes() > 0;
}

bool SqliteAccountStore::set_disabled(std::string_view username, bool disabled, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement statement = db_.prepare(kSetDisabled);
    // Stored as 0 or 1, the only values the CHECK allows.
    statement.bind(1, username).bind(2, std::int64_t{disabled ? 1 : 0}).bind(3, now).execute();
    return statement.changes() > 0;
}

bool SqliteAccountStore::set_expiry(std::string_view username,
                                    std::optional<std::int64_t> expires_at, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Statement statement = db_.prepare(kSetExpiry);
    // A nullopt binds NULL, which clears the expiry.
    statement.bind(1, username).bind_or_null(2, expires_at).bind(3, now).execute();
    return statement.changes() > 0;
}

}  // namespace obrix::accounts
