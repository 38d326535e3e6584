// Where the board's snapshots come from: a table dealt in this process, or, with several
// instances, the one table dealt by whichever instance holds the lead, fed from the database.
#pragma once

#include <optional>
#include <string>

namespace obrix::table {

class SnapshotSource {
public:
    virtual ~SnapshotSource() = default;

    // Publishes a first snapshot to the board before returning, then keeps it current.
    virtual void start() = 0;
    // Stops promptly; safe to call twice.
    virtual void stop() = 0;

    // Whether this instance deals the table (rather than follows another's dealing).
    virtual bool dealing() const = 0;
    // Why the board cannot be kept current now (the database out of reach), or none.
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }
};

}  // namespace obrix::table
