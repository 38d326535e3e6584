// The account store a --db setting names: a SQLite file on one machine, or, for a
// postgresql:// URI, the PostgreSQL database that several instances share.
#pragma once

#include <memory>
#include <string>

#include "accounts/account_store.hpp"
#include "cli/flags.hpp"

namespace obrix::cli {

struct AccountDatabase {
    std::unique_ptr<accounts::AccountStore> store;
    bool shared = false;      // PostgreSQL: shared mode
    std::string description;  // for the log: the file, or user@host:port/database
};

// The database named by --db, else OBRIX_DB, else the default file. Throws UsageError for a
// postgresql:// URI on the command line that holds a password, which anyone on the machine
// could read in the process list.
std::string database_setting(const ParsedFlags& flags, const Environment& env);

// Opens the store, creating the SQLite file or the PostgreSQL schema when missing.
AccountDatabase open_account_database(const std::string& database);

}  // namespace obrix::cli
