/*
 * Builds the between-shoes snapshot once in a function-local static and hands out the same shared
 * pointer on every call.
 */
#include "table/snapshot.hpp"

#include "table/wire_json.hpp"

namespace obrix::table {

std::shared_ptr<const Snapshot> empty_snapshot() {
    static const auto empty = std::make_shared<const Snapshot>(Snapshot{
        .shoe_id = {},
        .hands = 0,
        .marks_body = std::string(kEmptyMarksBody),
        .predictions_body = std::string(kEmptyPredictionsBody),
    });
    return empty;
}

}  // namespace obrix::table
