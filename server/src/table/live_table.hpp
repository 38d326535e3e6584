// Runs a TableProgram on its own thread against the clock and publishes every snapshot to the
// board; stops promptly when asked, between hands or in the middle of a wait.
#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "table/snapshot.hpp"
#include "table/snapshot_source.hpp"
#include "table/table_program.hpp"

namespace obrix::table {

class LiveTable final : public SnapshotSource {
public:
    LiveTable(TableProgram program, SnapshotBoard& board);
    ~LiveTable() override;
    LiveTable(const LiveTable&) = delete;
    LiveTable& operator=(const LiveTable&) = delete;

    // Publishes the first step before returning, so the board is never blank once serving.
    void start() override;
    void stop() override;
    bool dealing() const override { return true; }

private:
    void run(std::stop_token stop, Seconds first_wait);

    TableProgram program_;
    SnapshotBoard& board_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

}  // namespace obrix::table
