// Exact chances of the next hand from the cards left in a shoe, counted by point value: every way
// the up to six cards of a hand can come out, weighed by how many cards of each value are left.
#pragma once

#include <cstdint>

#include "baccarat/card.hpp"

namespace obrix::baccarat {

// Every path is counted as if all six cards were drawn, so the three weights share the
// denominator N (N-1) ... (N-5) of an N-card shoe and stay exact integers.
struct OutcomeWeights {
    std::uint64_t player = 0;
    std::uint64_t banker = 0;
    std::uint64_t tie = 0;
    std::uint64_t total() const { return player + banker + tie; }
};

struct OutcomeOdds {
    double player = 0.0;
    double banker = 0.0;
    double tie = 0.0;
};

// A hand may need six cards, so `left` must hold at least six; a real shoe always does, as it
// closes about a deck from its end. Throws std::invalid_argument otherwise.
OutcomeWeights composition_weights(const ValueCounts& left);
OutcomeOdds composition_odds(const ValueCounts& left);

}  // namespace obrix::baccarat
