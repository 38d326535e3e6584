#include "postgres/connection.hpp"

#include <array>
#include <charconv>
#include <cstdlib>

namespace obrix::postgres {
namespace {

// Lost connections must come to light within seconds, or a dead dealer would keep the table's
// lock: a short connect time-out and TCP keepalives, which a connection string may override.
constexpr std::array kDefaultKeywords = {"connect_timeout", "keepalives_idle",
                                         "keepalives_interval", "keepalives_count",
                                         "application_name"};
constexpr std::array kDefaultValues = {"5", "5", "2", "3", "obrix-server"};

std::string trimmed_message(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string Result::text(int row, int column) const {
    return std::string(PQgetvalue(result_.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(result_.get(), row, column)));
}

std::optional<std::string> Result::optional_text(int row, int column) const {
    if (is_null(row, column)) {
        return std::nullopt;
    }
    return text(row, column);
}

std::int64_t Result::integer(int row, int column) const {
    const char* value = PQgetvalue(result_.get(), row, column);
    const char* end = value + PQgetlength(result_.get(), row, column);
    std::int64_t number = 0;
    const auto [stop, error] = std::from_chars(value, end, number);
    if (error != std::errc() || stop != end) {
        throw PgError("not an integer in column " + std::to_string(column), "", false);
    }
    return number;
}

std::optional<std::int64_t> Result::optional_integer(int row, int column) const {
    if (is_null(row, column)) {
        return std::nullopt;
    }
    return integer(row, column);
}

bool Result::boolean(int row, int column) const {
    return text(row, column) == "t";
}

int Result::affected() const {
    const char* count = PQcmdTuples(result_.get());
    return count[0] == '\0' ? 0 : std::atoi(count);
}

Connection::Connection(const std::string& conninfo) {
    std::vector<const char*> keywords(kDefaultKeywords.begin(), kDefaultKeywords.end());
    std::vector<const char*> values(kDefaultValues.begin(), kDefaultValues.end());
    // What the operator wrote comes last, so it overrides the defaults above.
    keywords.push_back("dbname");
    values.push_back(conninfo.c_str());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (conn_ == nullptr) {
        throw PgError("cannot connect to PostgreSQL: out of memory", "", true);
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = trimmed_message(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("cannot connect to PostgreSQL: " + message, "", true);
    }
    // libpq would print the server's notices on standard error, outside the log's format.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // Timestamps and text mean the same on every instance, whatever the server's defaults.
    run_script("SET TIME ZONE 'UTC'; SET client_encoding = 'UTF8'");
}

Connection::~Connection() {
    PQfinish(conn_);
}

void Connection::fail(const std::string& doing, PGresult* result) {
    std::string sqlstate;
    std::string message;
    if (result != nullptr) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        sqlstate = state != nullptr ? state : "";
        message = trimmed_message(PQresultErrorMessage(result));
        PQclear(result);
    }
    if (message.empty()) {
        message = trimmed_message(PQerrorMessage(conn_));
    }
    throw PgError(doing + ": " + message, sqlstate, PQstatus(conn_) != CONNECTION_OK);
}

Result Connection::checked(PGresult* result, const std::string& doing) {
    const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail(doing, result);
    }
    return Result(result);
}

Result Connection::run(std::string_view sql, const std::vector<Param>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& value : params) {
        values.push_back(value ? value->c_str() : nullptr);
    }
    const std::string text(sql);
    return checked(PQexecParams(conn_, text.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0),
                   "statement failed");
}

void Connection::run_script(std::string_view sql) {
    const std::string text(sql);
    checked(PQexec(conn_, text.c_str()), "statement failed");
}

std::vector<Notification> Connection::take_notifications() {
    if (PQconsumeInput(conn_) == 0) {
        fail("connection lost");
    }
    std::vector<Notification> notifications;
    while (PGnotify* notify = PQnotifies(conn_)) {
        notifications.push_back({notify->relname, notify->extra});
        PQfreemem(notify);
    }
    return notifications;
}

std::string Connection::describe() const {
    const char* host = PQhost(conn_);
    std::string where = host != nullptr ? host : "";
    // A Unix socket's folder, or a host name, or an address.
    return std::string(PQuser(conn_)) + "@" + where + ":" + PQport(conn_) + "/" + PQdb(conn_);
}

bool is_postgres_uri(std::string_view database) {
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

}  // namespace obrix::postgres
