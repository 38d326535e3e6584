#include "postgres/connection.hpp"

#include <stdexcept>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>

#include "accounts/address_group.hpp"

namespace obrix::postgres {
namespace {

// Lost connections must come to light within seconds, or a dead dealer would keep the table's
// lock: a short connect time-out and TCP keepalives, which a connection string may override.
constexpr std::array kDefaultKeywords = {"connect_timeout", "keepalives_idle",
                                         "keepalives_interval", "keepalives_count",
                                         "application_name"};
constexpr std::array kDefaultValues = {"5", "5", "2", "3", "obrix-server"};

// The same from the server's side: a session whose client went silent, a frozen machine that
// sends not even a reset, is ended after 10 s of quiet and 4 probes 5 s apart (or 30 s of
// unacknowledged data), and with it the dealer's lock. Per session, so no server setting is
// needed; tcp_user_timeout exists from PostgreSQL 12 on.
constexpr std::string_view kServerKeepalives =
    "SET tcp_keepalives_idle = 10; SET tcp_keepalives_interval = 5; "
    "SET tcp_keepalives_count = 4";
constexpr std::string_view kServerUserTimeout = "SET tcp_user_timeout = 30000";
constexpr int kFirstWithUserTimeout = 120000;

// The options libpq found in a connection string, freed when done.
class ParsedConninfo {
public:
    explicit ParsedConninfo(const std::string& conninfo)
        : options_(PQconninfoParse(conninfo.c_str(), nullptr)) {}
    ~ParsedConninfo() { PQconninfoFree(options_); }
    ParsedConninfo(const ParsedConninfo&) = delete;
    ParsedConninfo& operator=(const ParsedConninfo&) = delete;

    bool valid() const { return options_ != nullptr; }
    // The value given for `keyword`; empty when none.
    std::string value(std::string_view keyword) const {
        for (const PQconninfoOption* option = options_; option && option->keyword; ++option) {
            if (keyword == option->keyword && option->val != nullptr) {
                return option->val;
            }
        }
        return {};
    }

private:
    PQconninfoOption* options_;
};

std::vector<std::string> comma_list(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return items;
        }
        start = comma + 1;
    }
}

// A host as libpq takes it: empty (the default socket), a socket folder (/…, or @… for an
// abstract socket), "localhost", or an address of this machine, all of which are not a network.
bool is_local_host(const std::string& host) {
    std::string lower = host;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return host.empty() || host.starts_with('/') || host.starts_with('@') || lower == "localhost" ||
           accounts::is_loopback_address(host);
}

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
    const auto sslmode = default_sslmode(conninfo, [](const std::string& name) {
        const char* value = std::getenv(name.c_str());
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    });
    if (sslmode) {
        keywords.push_back("sslmode");
        values.push_back(sslmode->c_str());
    }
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
    run_script(kServerKeepalives);
    if (PQserverVersion(conn_) >= kFirstWithUserTimeout) {
        run_script(kServerUserTimeout);
    }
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
        // libpq takes text up to its first NUL: "minji" and a NUL would be sent as "minji".
        if (value && value->find('\0') != std::string::npos) {
            throw std::invalid_argument(
                "a text parameter holds a NUL byte, which PostgreSQL "
                "would read as the end of the text");
        }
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

std::optional<std::string> default_sslmode(const std::string& conninfo, const Environment& env) {
    const ParsedConninfo parsed(conninfo);
    if (!parsed.valid() || !parsed.value("sslmode").empty() || env("PGSSLMODE")) {
        return std::nullopt;  // a mistake libpq will name, or a mode chosen on purpose
    }
    std::string hosts = parsed.value("host");
    std::string addresses = parsed.value("hostaddr");
    if (hosts.empty() && addresses.empty()) {
        hosts = env("PGHOST").value_or("");
        addresses = env("PGHOSTADDR").value_or("");
    }
    // libpq pairs the n-th host with the n-th address, and connects to the address if given.
    const std::vector<std::string> names = comma_list(hosts);
    const std::vector<std::string> numbers = comma_list(addresses);
    for (std::size_t i = 0; i < std::max(names.size(), numbers.size()); ++i) {
        const std::string number = i < numbers.size() ? numbers[i] : std::string();
        const std::string name = i < names.size() ? names[i] : std::string();
        if (!is_local_host(number.empty() ? name : number)) {
            return "verify-full";
        }
    }
    return std::nullopt;
}

bool names_password(const std::string& conninfo) {
    const ParsedConninfo parsed(conninfo);
    return parsed.valid() && !parsed.value("password").empty();
}

}  // namespace obrix::postgres
