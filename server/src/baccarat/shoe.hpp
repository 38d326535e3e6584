// An eight-deck shoe: the shuffled cards, the cut card about one deck from the end, and the
// burn at the start. Dealing from it is ShoeDealer's job.
#pragma once

#include <cstddef>
#include <vector>

#include "baccarat/card.hpp"
#include "baccarat/shuffle_random.hpp"

namespace obrix::baccarat {

inline constexpr int kDecksPerShoe = 8;
// The cut card goes this many cards from the end, give or take kCutCardSpread.
inline constexpr std::size_t kCutCardFromEnd = kCardsPerDeck;
inline constexpr std::size_t kCutCardSpread = 6;

// Every rank of `decks` decks, unshuffled.
std::vector<Card> ordered_cards(int decks);

class Shoe {
public:
    // `cut_index` is the number of cards in front of the cut card.
    Shoe(std::vector<Card> cards, std::size_t cut_index);

    // Fisher-Yates over all cards, then the cut card placed about one deck from the end.
    static Shoe shuffled(ShuffleRandom& random, int decks = kDecksPerShoe);

    Card draw();
    // Turns the first card face up and burns as many more as it says; returns all cards burned.
    std::size_t burn();

    bool cut_card_out() const { return next_ > cut_index_; }
    std::size_t remaining() const { return cards_.size() - next_; }
    // What is left to deal, by point value and in no order: burned cards are not in it.
    ValueCounts remaining_values() const;
    std::size_t cut_index() const { return cut_index_; }

private:
    std::vector<Card> cards_;
    std::size_t cut_index_;
    std::size_t next_ = 0;
};

}  // namespace obrix::baccarat
