// The account store a --db setting names: a SQLite file on one machine, or, for a
// postgresql:// URI, the PostgreSQL database that several instances share.
#pragma once

#include <memory>
#include <string>

#include "accounts/account_store.hpp"

namespace obrix::cli {

struct AccountDatabase {
    std::unique_ptr<accounts::AccountStore> store;
    bool shared = false;      // PostgreSQL: shared mode
    std::string description;  // for the log: the file, or user@host:port/database
};

// Opens the store, creating the SQLite file or the PostgreSQL schema when missing.
AccountDatabase open_account_database(const std::string& database);

}  // namespace obrix::cli
