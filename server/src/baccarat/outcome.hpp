// The outcome of a hand and the two sides a decided hand can fall on, with their wire words.
// "Player", "Banker", "Tie" and the letters "P", "B", "T" are what the scoreboard shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace obrix::baccarat {

enum class Outcome : std::uint8_t { Player, Banker, Tie };

// A tie is a push: only Player and Banker are decisions.
enum class Side : std::uint8_t { Player, Banker };

std::string_view outcome_word(Outcome outcome);
std::string_view outcome_letter(Outcome outcome);
std::string_view side_word(Side side);

constexpr Side opposite(Side side) {
    return side == Side::Player ? Side::Banker : Side::Player;
}
constexpr Outcome to_outcome(Side side) {
    return side == Side::Player ? Outcome::Player : Outcome::Banker;
}
constexpr std::optional<Side> decision_of(Outcome outcome) {
    switch (outcome) {
        case Outcome::Player:
            return Side::Player;
        case Outcome::Banker:
            return Side::Banker;
        case Outcome::Tie:
            break;
    }
    return std::nullopt;
}

}  // namespace obrix::baccarat
