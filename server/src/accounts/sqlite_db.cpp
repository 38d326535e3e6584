/*
 * Wraps one SQLite connection and the statements prepared on it so that every failure becomes a
 * SqliteError carrying SQLite's message and result code. Database opens the file with full
 * mutexing, no link following, extended result codes and a busy timeout; prepare and run hand out
 * Statements that keep its raw connection pointer. A Statement is compiled when built, bound by
 * index, stepped until done, read column by column, and finalized when destroyed. Since Statements
 * reuse the connection pointer for errors and change counts, each should end before its Database
 * does.
 */
#include "accounts/sqlite_db.hpp"

#include "accounts/private_files.hpp"

namespace obrix::accounts {
namespace {

// Appends SQLite's message only when a connection exists. The code stays extended, so
// is_constraint masks it: SQLITE_CONSTRAINT_UNIQUE, 2067, gives 2067 & 0xff = 19,
// SQLITE_CONSTRAINT.
[[noreturn]] void fail(sqlite3* db, const std::string& doing, int code) {
    std::string message = doing;
    if (db != nullptr) {
        message += ": ";
        message += sqlite3_errmsg(db);
    }
    throw SqliteError(message, code);
}

}  // namespace

Database::Database(const std::filesystem::path& file) {
    // The file holds password hashes: it is born readable by its owner only, and checked on
    // every opening, since anyone may have loosened it, or put a link in its place, since.
    create_private_file(file);
    require_private_file(file);
    const int rc = sqlite3_open_v2(
        file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    // A failed open may still return a handle that holds the message and must be closed; a null
    // handle means SQLite could not allocate one.
    if (rc != SQLITE_OK) {
        // The message is copied out before the close, since it belongs to the handle.
        const std::string message =
            "cannot open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(message, rc);
    }
    // Keeps the specific kind of failure, such as which constraint, in every code that fail passes
    // on.
    sqlite3_extended_result_codes(db_, 1);
    // A `user` command may write while the server reads; wait for the lock instead of failing.
    sqlite3_busy_timeout(db_, 5000);
}

Database::~Database() {
    sqlite3_close(db_);
}

Statement Database::prepare(std::string_view sql) {
    return Statement(db_, sql);
}

// Stepping discards any rows, so a statement that does return some still runs to completion before
// it is finalized at scope end.
void Database::run(std::string_view sql) {
    Statement statement(db_, sql);
    while (statement.step()) {
    }
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // Passing the length lets the view lack a terminating NUL; with no tail pointer, only the
    // first statement in the text is compiled.
    const int rc =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        fail(db_, "cannot prepare a statement", rc);
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

// The source is left with a null statement, which its destructor's finalize ignores.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text now, so the view may end before the statement is
    // stepped.
    const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        fail(db_, "cannot bind a value", rc);
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) {
        fail(db_, "cannot bind a value", rc);
    }
    return *this;
}

Statement& Statement::bind_or_null(int index, std::optional<std::int64_t> value) {
    if (value) {
        return bind(index, *value);
    }
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) {
        fail(db_, "cannot bind a value", rc);
    }
    return *this;
}

Statement& Statement::bind_or_null(int index, std::optional<std::string_view> text) {
    if (text) {
        return bind(index, *text);
    }
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) {
        fail(db_, "cannot bind a value", rc);
    }
    return *this;
}

// Any other code, including SQLITE_BUSY after the five-second wait or a constraint failure,
// throws; fail never returns, so no return follows it.
bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    fail(db_, "statement failed", rc);
}

void Statement::execute() {
    while (step()) {
    }
}

int Statement::changes() const {
    // The count is the connection's, so it reflects the latest write made through that connection,
    // not only this statement's.
    return sqlite3_changes(db_);
}

// A NULL column reads as an empty string. The length is asked for after the text conversion, so it
// counts the converted bytes, embedded NULs included.
std::string Statement::text(int column) const {
    const auto* data = sqlite3_column_text(stmt_, column);
    if (data == nullptr) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text(int column) const {
    // Checks the type first because text cannot tell NULL from an empty string.
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return text(column);
}

// A NULL column reads as 0 here.
std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::optional<std::int64_t> Statement::optional_integer(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) {
        return std::nullopt;
    }
    return integer(column);
}

}  // namespace obrix::accounts
