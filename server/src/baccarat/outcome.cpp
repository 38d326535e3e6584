/*
 * Gives outcomes and sides their display word and single letter. Tie breaks out of each switch to
 * the return below it, so every path returns a value without a default case. side_word goes
 * through to_outcome, so a side reads as its matching outcome.
 */
#include "baccarat/outcome.hpp"

namespace obrix::baccarat {

std::string_view outcome_word(Outcome outcome) {
    switch (outcome) {
        case Outcome::Player:
            return "Player";
        case Outcome::Banker:
            return "Banker";
        case Outcome::Tie:
            break;
    }
    return "Tie";
}

std::string_view outcome_letter(Outcome outcome) {
    switch (outcome) {
        case Outcome::Player:
            return "P";
        case Outcome::Banker:
            return "B";
        case Outcome::Tie:
            break;
    }
    return "T";
}

std::string_view side_word(Side side) {
    return outcome_word(to_outcome(side));
}

}  // namespace obrix::baccarat
