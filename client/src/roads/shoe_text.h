// A shoe kept as text, one letter a hand (B Banker, P Player, T Tie, whitespace ignored), and
// its roads written back as the lines of the obrix-roads tool.
#pragma once

#include <QList>
#include <optional>
#include <string>
#include <string_view>

#include "models/baccarat_result.h"
#include "roads/scoreboard.h"

namespace roads {

struct ParsedShoe {
    QList<BaccaratResult> results;
    // Set when a character is neither a letter of the shoe nor whitespace: its byte offset.
    std::optional<std::size_t> badOffset;
};

ParsedShoe parseShoeText(std::string_view text);

// runs, road 1 to 3 and the two ask lines, each ending in a newline:
//   runs: 2 2 1 2 3 1 1 1 / road 1: RRBB... / ask B: R R B ('-' for no mark)
std::string formatScoreboard(const Scoreboard& board);

}  // namespace roads
