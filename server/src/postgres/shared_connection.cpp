/*
 * Lends one lazily opened database connection, reopened when found unhealthy; the constructor
 * migrates the schema on it, and each path into connection() holds mutex_ first.
 */
#include "postgres/shared_connection.hpp"

#include "postgres/schema.hpp"

namespace obrix::postgres {

SharedConnection::SharedConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {
    std::lock_guard lock(mutex_);
    migrate(connection());
}

Connection& SharedConnection::connection() {
    if (connection_ && !connection_->healthy()) {
        connection_.reset();
    }
    if (!connection_) {
        connection_.emplace(conninfo_);
    }
    return *connection_;
}

std::string SharedConnection::describe() {
    std::lock_guard lock(mutex_);
    return connection().describe();
}

}  // namespace obrix::postgres
