/*
 * Renders each wire item as a compact JSON string with ordered_json, so members come out in
 * insertion order; callers splice these strings into the endpoint bodies.
 */
#include "table/wire_json.hpp"

#include <nlohmann/json.hpp>

namespace obrix::table {
namespace {

using nlohmann::ordered_json;

ordered_json probabilities(const strategies::Forecast& forecast) {
    ordered_json map = ordered_json::object();
    // Player is inserted before Banker, so that is their order on the wire.
    map["Player"] = forecast.player;
    map["Banker"] = forecast.banker;
    return map;
}

std::string name(std::string_view text) {
    return std::string(text);
}

}  // namespace

std::string render_mark(std::string_view shoe_id, int position, baccarat::Outcome outcome) {
    ordered_json mark = ordered_json::object();
    mark["DataX"] = name(shoe_id);
    // DataY is sent as a string of digits, not as a JSON number.
    mark["DataY"] = std::to_string(position);
    mark["Type"] = name(baccarat::outcome_word(outcome));
    mark["Text"] = name(baccarat::outcome_letter(outcome));
    return mark.dump();
}

std::string render_next_forecast(std::string_view strategy, const strategies::Forecast& forecast) {
    ordered_json item = ordered_json::object();
    item["strategy"] = name(strategy);
    item["probabilities"] = probabilities(forecast);
    return item.dump();
}

std::string render_history_entry(const strategies::HistoryEntry& entry) {
    ordered_json item = ordered_json::object();
    item["strategy"] = name(strategies::kStrategies[entry.strategy].name);
    item["probabilities"] = probabilities(entry.forecast);
    item["actualOutcome"] = name(baccarat::side_word(entry.actual));
    // isCorrect is taken as stored in the entry, not recomputed from the probabilities.
    item["isCorrect"] = entry.correct;
    item["turn"] = entry.turn;
    return item.dump();
}

}  // namespace obrix::table
