// The shared database's tables, created or brought up to date when a server or a `user`
// command connects: numbered steps, applied in one transaction under a lock, with the version
// kept in a table of its own.
#pragma once

#include <string_view>
#include <vector>

#include "postgres/connection.hpp"

namespace obrix::postgres {

struct SchemaStep {
    int version;
    std::string_view sql;
};

// Every step this server knows, oldest first.
const std::vector<SchemaStep>& schema_steps();

// Applies the steps the database has not seen yet, up to `target` (all of them by default);
// throws when the database is newer than this server. Returns the version it is at now.
int migrate(Connection& connection, int target = -1);

}  // namespace obrix::postgres
