// One connection shared by the threads of a store, opened on first use and opened again after
// the database went away (a restart, a broken network), so a store outlives such outages.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "postgres/connection.hpp"

namespace obrix::postgres {

class SharedConnection {
public:
    // Connects once and brings the schema up to date, so a wrong address or an old server
    // fails at start rather than at the first request.
    explicit SharedConnection(std::string conninfo);

    // Runs `work(Connection&)` under the lock. When the connection turns out to be lost, a
    // `repeatable` piece of work (a read, or a write that may safely run twice) is tried once
    // more on a new connection; otherwise the error goes to the caller, and the next call
    // reconnects.
    template <typename Work>
    auto use(Work&& work, bool repeatable) {
        std::lock_guard lock(mutex_);
        try {
            return work(connection());
        } catch (const PgError& error) {
            if (!error.connection_lost()) {
                throw;
            }
            connection_.reset();
            if (!repeatable) {
                throw;
            }
        }
        return work(connection());
    }

    // user@host:port/database, for the log.
    std::string describe();

private:
    Connection& connection();

    const std::string conninfo_;
    std::mutex mutex_;
    std::optional<Connection> connection_;
};

}  // namespace obrix::postgres
