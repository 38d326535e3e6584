// What the data endpoints serve: the two JSON bodies of the table as it stands after a hand,
// built once and swapped in whole, so a request only reads a pointer and writes bytes.
#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace obrix::table {

struct Snapshot {
    std::string shoe_id;  // empty while the table is between shoes
    int hands = 0;
    std::string marks_body;        // GET /api/svgdata
    std::string predictions_body;  // GET /api/predict
};

// The board of a table between shoes: no marks, nothing to predict.
std::shared_ptr<const Snapshot> empty_snapshot();

// Shares one body of a snapshot while keeping the whole snapshot alive.
inline std::shared_ptr<const std::string> share_body(std::shared_ptr<const Snapshot> snapshot,
                                                     const std::string Snapshot::*body) {
    const std::string* text = &((*snapshot).*body);
    return std::shared_ptr<const std::string>(std::move(snapshot), text);
}

// The current snapshot, published by the table and read by any number of request handlers.
class SnapshotBoard {
public:
    SnapshotBoard() : current_(empty_snapshot()) {}

    std::shared_ptr<const Snapshot> current() const {
        return current_.load(std::memory_order_acquire);
    }
    void publish(std::shared_ptr<const Snapshot> snapshot) {
        current_.store(std::move(snapshot), std::memory_order_release);
    }

private:
    std::atomic<std::shared_ptr<const Snapshot>> current_;
};

}  // namespace obrix::table
