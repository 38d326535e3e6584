// One libpq connection with parameterised statements only: values always travel apart from
// the SQL text, so no outside input can change what a statement does. Not thread-safe.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace obrix::postgres {

class PgError : public std::runtime_error {
public:
    PgError(const std::string& what, std::string sqlstate, bool connection_lost)
        : std::runtime_error(what),
          sqlstate_(std::move(sqlstate)),
          connection_lost_(connection_lost) {}

    // The five-character SQLSTATE, e.g. "23505" for a unique violation; empty when none.
    const std::string& sqlstate() const { return sqlstate_; }
    bool is_unique_violation() const { return sqlstate_ == "23505"; }
    // The connection is gone (the server stopped, the network broke): reconnect to go on.
    bool connection_lost() const { return connection_lost_; }

private:
    std::string sqlstate_;
    bool connection_lost_;
};

// A statement parameter in text form; none is SQL NULL.
using Param = std::optional<std::string>;
inline Param param(std::string_view text) {
    return std::string(text);
}
inline Param param(const std::string& text) {
    return text;
}
inline Param param(const char* text) {
    return std::string(text);
}
inline Param param(std::int64_t value) {
    return std::to_string(value);
}
inline Param param(std::optional<std::int64_t> value) {
    return value ? param(*value) : std::nullopt;
}
inline Param param(const std::optional<std::string>& text) {
    return text;
}

class Result {
public:
    explicit Result(PGresult* result) : result_(result, &PQclear) {}

    int rows() const { return PQntuples(result_.get()); }
    bool is_null(int row, int column) const { return PQgetisnull(result_.get(), row, column); }
    std::string text(int row, int column) const;
    std::optional<std::string> optional_text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    std::optional<std::int64_t> optional_integer(int row, int column) const;
    bool boolean(int row, int column) const;
    // How many rows an INSERT, UPDATE or DELETE touched.
    int affected() const;

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

struct Notification {
    std::string channel;
    std::string payload;
};

class Connection {
public:
    // Connects with a libpq connection string or URI (postgresql://…); throws PgError. The
    // password is best kept out of it: libpq also reads PGPASSWORD and ~/.pgpass. A host on
    // the network gets TLS with its certificate verified unless told otherwise (see
    // default_sslmode), and the session asks the server for TCP keepalives, so that the
    // server ends it, and frees its locks, within about 30 s of this machine going silent.
    explicit Connection(const std::string& conninfo);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with $1, $2… bound to `params`; throws PgError when it fails, and
    // std::invalid_argument for a parameter holding a NUL byte, which libpq cannot send.
    Result run(std::string_view sql, const std::vector<Param>& params = {});
    // Runs fixed SQL that may hold several statements (schema changes); never outside input.
    void run_script(std::string_view sql);

    bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }
    // The socket to wait on for notifications.
    int socket() const { return PQsocket(conn_); }
    // Reads what the server sent and returns the notifications among it; throws PgError when
    // the connection is gone.
    std::vector<Notification> take_notifications();

    // user@host:port/database, for the log: never the password.
    std::string describe() const;

private:
    [[noreturn]] void fail(const std::string& doing, PGresult* result = nullptr);
    Result checked(PGresult* result, const std::string& doing);

    PGconn* conn_ = nullptr;
};

// True when `database` names a PostgreSQL database (a postgresql:// or postgres:// URI)
// rather than a file.
bool is_postgres_uri(std::string_view database);

// The environment as libpq reads it (PGHOST, PGSSLMODE…); a function so tests can give one.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The sslmode a connection to `conninfo` gets when neither it nor PGSSLMODE names one:
// "verify-full" (encrypted, and the server's certificate checked against the host's name) as
// soon as one of its hosts is reached over a network; none, leaving libpq's own default, when
// every host is a Unix socket, "localhost" or a loopback address.
std::optional<std::string> default_sslmode(const std::string& conninfo, const Environment& env);

// Whether `conninfo` holds a password (postgresql://user:secret@host/… or password=…).
bool names_password(const std::string& conninfo);

}  // namespace obrix::postgres
