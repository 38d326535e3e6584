/*
 * Turns a shoe written as letters into results, and writes a scoreboard back as text lines.
 * parseShoeText reads one byte at a time and numbers the hands from 1. formatScoreboard writes the
 * runs line, then one line per derived road, then the Banker ask line and the Player ask line, in
 * that order.
 */
#include "roads/shoe_text.h"

#include "models/outcome.h"

namespace roads {

namespace {

// Only these six ASCII bytes count as whitespace. Any other byte outside B, P and T is rejected by
// the parser, including each byte of a multibyte character.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

char letterOf(Mark mark) {
    // Any mark other than Red prints as B.
    return mark == Mark::Red ? 'R' : 'B';
}

std::string askLine(const char* side, const std::array<std::optional<Mark>, kRoadCount>& marks) {
    std::string line = std::string("ask ") + side + ":";
    for (const std::optional<Mark>& mark : marks) {
        line += ' ';
        line += mark ? letterOf(*mark) : '-';
    }
    return line + '\n';
}

}  // namespace

ParsedShoe parseShoeText(std::string_view text) {
    ParsedShoe shoe;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        QStringView outcome;
        if (c == 'B') {
            outcome = Outcome::banker;
        } else if (c == 'P') {
            outcome = Outcome::player;
        } else if (c == 'T') {
            outcome = Outcome::tie;
        } else if (isSpace(c)) {
            continue;
        } else {
            // The first bad byte ends the parse and empties the results, so a caller gets either a
            // whole shoe or an offset, never part of a shoe. Example: "BP x" stops with offset 3.
            shoe.badOffset = i;
            shoe.results.clear();
            return shoe;
        }
        // Hands are numbered by their position among the letters, not counting whitespace, so "B
        // P" gives hands 1 and 2.
        const int hand = static_cast<int>(shoe.results.size()) + 1;
        shoe.results.append({outcome.toString(), QStringLiteral("text"), QString::number(hand)});
    }
    return shoe;
}

std::string formatScoreboard(const Scoreboard& board) {
    std::string text = "runs:";
    for (const Run& run : board.runs) {
        text += ' ' + std::to_string(run.length);
    }
    // An empty list still ends its label with the space, like an empty road.
    if (board.runs.isEmpty()) {
        text += ' ';
    }
    text += '\n';
    for (int cycle = 1; cycle <= kRoadCount; ++cycle) {
        text += "road " + std::to_string(cycle) + ": ";
        for (const Mark mark : board.derived[cycle - 1].marks) {
            text += letterOf(mark);
        }
        text += '\n';
    }
    return text + askLine("B", board.ifBanker) + askLine("P", board.ifPlayer);
}

}  // namespace roads
