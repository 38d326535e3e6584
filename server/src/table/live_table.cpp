#include "table/live_table.hpp"

#include <utility>

namespace obrix::table {

LiveTable::LiveTable(TableProgram program, SnapshotBoard& board)
    : program_(std::move(program)), board_(board) {}

LiveTable::~LiveTable() {
    stop();
}

void LiveTable::start() {
    if (thread_.joinable()) {
        return;
    }
    TableStep first = program_.advance();
    board_.publish(std::move(first.snapshot), first.dealt);
    thread_ = std::jthread([this, wait = first.wait](std::stop_token stop) { run(stop, wait); });
}

void LiveTable::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void LiveTable::run(std::stop_token stop, Seconds first_wait) {
    using Clock = std::chrono::steady_clock;
    // Deadlines add up from the previous one, so the pace does not drift by the dealing time.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(first_wait);
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        wake_.wait_until(lock, stop, deadline, [] { return false; });
        if (stop.stop_requested()) {
            break;
        }
        TableStep step = program_.advance();
        board_.publish(std::move(step.snapshot), step.dealt);
        deadline += std::chrono::duration_cast<Clock::duration>(step.wait);
        // After a long stall (a suspended machine) deal at the normal pace again, not in a burst.
        if (deadline < Clock::now()) {
            deadline = Clock::now();
        }
    }
}

}  // namespace obrix::table
