#include "cli/account_database.hpp"

#include "accounts/sqlite_account_store.hpp"
#include "cli/data_paths.hpp"
#include "postgres/account_store.hpp"

namespace obrix::cli {

std::string database_setting(const ParsedFlags& flags, const Environment& env) {
    const auto db = flags.setting("db", env);
    if (!db) {
        return default_database(env).string();
    }
    // Only a URI given as --db is refused; the same URI from OBRIX_DB passes, since the
    // environment is not shown in the process list.
    if (flags.has("db") && postgres::is_postgres_uri(*db) && postgres::names_password(*db)) {
        throw UsageError(
            "--db holds a password, which every user of this machine can read in the process "
            "list: leave it out of the URI and put it in a password file (PGPASSFILE, by "
            "default ~/.pgpass) or in PGPASSWORD, or give the whole URI in OBRIX_DB");
    }
    return *db;
}

AccountDatabase open_account_database(const std::string& database) {
    AccountDatabase opened;
    if (postgres::is_postgres_uri(database)) {
        auto connection = std::make_shared<postgres::SharedConnection>(database);
        // Never the URI itself: it may hold a password.
        opened.description = "PostgreSQL " + connection->describe();
        opened.store = std::make_unique<postgres::PostgresAccountStore>(std::move(connection));
        // The SQLite branch leaves shared false.
        opened.shared = true;
    } else {
        opened.store = std::make_unique<accounts::SqliteAccountStore>(database);
        opened.description = database;
    }
    return opened;
}

}  // namespace obrix::cli
