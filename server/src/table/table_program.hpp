// The life of the table as a sequence of steps: deal a hand, close the shoe, open the next.
// Pure: each step says what to publish and how long to wait; LiveTable does the waiting.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "baccarat/shuffle_random.hpp"
#include "table/shoe_session.hpp"
#include "table/snapshot.hpp"

namespace obrix::table {

using Seconds = std::chrono::duration<double>;

struct TableTiming {
    Seconds hand_interval{3.0};
    Seconds shoe_break{10.0};
    // Hands dealt at once when the table first opens, so a newcomer finds a shoe in progress.
    int start_hands = 1;
};

struct TableStep {
    std::shared_ptr<const Snapshot> snapshot;
    Seconds wait{};
    Dealt dealt;  // what this step dealt
};

class TableProgram {
public:
    TableProgram(baccarat::ShuffleRandom random, TableTiming timing);

    // Opens a shoe and deals its first hand(s), deals the next hand, or closes a finished shoe
    // and leaves the board empty for the break.
    TableStep advance();

    const ShoeSession* session() const { return session_ ? &*session_ : nullptr; }

    // The shoe the board showed before this program dealt (another instance's): the first
    // shoe dealt here must not reuse its id.
    void follows_shoe(std::string shoe_id) { last_shoe_id_ = std::move(shoe_id); }

private:
    void open_shoe();

    baccarat::ShuffleRandom random_;
    TableTiming timing_;
    std::optional<ShoeSession> session_;
    std::string last_shoe_id_;
    bool opened_before_ = false;
};

}  // namespace obrix::table
