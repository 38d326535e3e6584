#include "cli/account_database.hpp"

#include "accounts/sqlite_account_store.hpp"
#include "postgres/account_store.hpp"

namespace obrix::cli {

AccountDatabase open_account_database(const std::string& database) {
    AccountDatabase opened;
    if (postgres::is_postgres_uri(database)) {
        auto connection = std::make_shared<postgres::SharedConnection>(database);
        // Never the URI itself: it may hold a password.
        opened.description = "PostgreSQL " + connection->describe();
        opened.store = std::make_unique<postgres::PostgresAccountStore>(std::move(connection));
        opened.shared = true;
    } else {
        opened.store = std::make_unique<accounts::SqliteAccountStore>(database);
        opened.description = database;
    }
    return opened;
}

}  // namespace obrix::cli
