// One shoe in play at the table: deals its hands, follows them with the strategies and keeps
// the serialized marks and history, each hand appending to them instead of rebuilding them.
#pragma once

#include <memory>
#include <string>

#include "baccarat/shoe.hpp"
#include "baccarat/shoe_dealer.hpp"
#include "strategies/shoe_analysis.hpp"
#include "table/snapshot.hpp"

namespace obrix::table {

class ShoeSession {
public:
    ShoeSession(std::string shoe_id, baccarat::Shoe shoe);

    bool finished() const { return dealer_.finished(); }
    // Precondition: !finished().
    const baccarat::Hand& deal();
    // Both bodies as they stand after the last hand.
    std::shared_ptr<const Snapshot> snapshot() const;

    const std::string& shoe_id() const { return shoe_id_; }
    const strategies::ShoeAnalysis& analysis() const { return analysis_; }

private:
    std::string shoe_id_;
    baccarat::ShoeDealer dealer_;
    strategies::ShoeAnalysis analysis_;
    baccarat::Hand last_hand_;
    std::string marks_;    // the marks so far, comma-separated, without the brackets
    std::string history_;  // the history entries so far, likewise
};

// A new shoe id: eight lowercase hex digits, so no underscore and short enough to show whole;
// drawn from the operating system's random source, so it tells nothing about the shuffle.
std::string make_shoe_id();

}  // namespace obrix::table
