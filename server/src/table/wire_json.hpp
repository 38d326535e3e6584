// The JSON pieces of the data endpoints: one scoreboard mark, one next-hand forecast, one
// history entry. Member order is part of the format, so everything goes through ordered_json.
#pragma once

#include <string>
#include <string_view>

#include "baccarat/outcome.hpp"
#include "strategies/forecast.hpp"
#include "strategies/shoe_analysis.hpp"

namespace obrix::table {

// {"DataX": shoe id, "DataY": position from 1, "Type": word, "Text": letter}
std::string render_mark(std::string_view shoe_id, int position, baccarat::Outcome outcome);

// {"strategy": name, "probabilities": {"Player": p, "Banker": 1 - p}}
std::string render_next_forecast(std::string_view strategy, const strategies::Forecast& forecast);

// {"strategy", "probabilities", "actualOutcome", "isCorrect", "turn"}
std::string render_history_entry(const strategies::HistoryEntry& entry);

inline constexpr std::string_view kEmptyMarksBody = "[]";
inline constexpr std::string_view kEmptyPredictionsBody = R"({"nextPredictions":[],"history":[]})";

}  // namespace obrix::table
