// Where the board's snapshots come from: a table dealt in this process, or, with several
// instances, the one table dealt by whichever instance holds the lead, fed from the database.
#pragma once

namespace obrix::table {

class SnapshotSource {
public:
    virtual ~SnapshotSource() = default;

    // Publishes a first snapshot to the board before returning, then keeps it current.
    virtual void start() = 0;
    // Stops promptly; safe to call twice.
    virtual void stop() = 0;
};

}  // namespace obrix::table
