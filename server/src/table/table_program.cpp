/*
 * Steps a table through its shoes. advance() closes a finished shoe into an empty board with the
 * break wait, opens a new shoe when none is open, and otherwise deals one hand. Only the first
 * shoe opened may deal several hands at once.
 */
#include "table/table_program.hpp"

#include <algorithm>
#include <utility>

namespace obrix::table {

TableProgram::TableProgram(baccarat::ShuffleRandom random, TableTiming timing)
    : random_(std::move(random)), timing_(timing) {}

void TableProgram::open_shoe() {
    std::string id = make_shoe_id();
    // The client tells shoes apart by the first mark alone, so two in a row must differ.
    while (id == last_shoe_id_) {
        id = make_shoe_id();
    }
    last_shoe_id_ = id;
    session_.emplace(std::move(id), baccarat::Shoe::shuffled(random_));
}

TableStep TableProgram::advance() {
    // A finished shoe stays on the board for one more hand_interval, and this later step clears
    // it.
    if (session_ && session_->finished()) {
        session_.reset();
        return TableStep{empty_snapshot(), timing_.shoe_break, {}};
    }
    int hands = 1;
    Dealt dealt;
    if (!session_) {
        open_shoe();
        dealt.new_shoe = true;
        if (!opened_before_) {
            // Only the first shoe this program opens gets start_hands; max keeps at least one hand
            // even when it is set to zero or less.
            hands = std::max(1, timing_.start_hands);
            opened_before_ = true;
        }
    }
    for (; dealt.hands < hands && !session_->finished(); ++dealt.hands) {
        session_->deal();
    }
    return TableStep{session_->snapshot(), timing_.hand_interval, dealt};
}

}  // namespace obrix::table
