/*
 * Builds an ordered multi-deck card list, shuffles it with Fisher-Yates and places the cut card at
 * a random distance from the end. It then deals by moving next_ forward, so draw, burn and
 * remaining_values only ever see the cards from next_ on.
 */
#include "baccarat/shoe.hpp"

#include <span>
#include <stdexcept>
#include <utility>

namespace obrix::baccarat {

std::vector<Card> ordered_cards(int decks) {
    std::vector<Card> cards;
    cards.reserve(static_cast<std::size_t>(decks) * kCardsPerDeck);
    for (int deck = 0; deck < decks; ++deck) {
        for (int suit = 0; suit < 4; ++suit) {
            for (int rank = 1; rank <= kRanksPerSuit; ++rank) {
                // Suit is not stored, so each deck adds four copies of every rank.
                cards.push_back(Card{static_cast<std::uint8_t>(rank)});
            }
        }
    }
    return cards;
}

Shoe::Shoe(std::vector<Card> cards, std::size_t cut_index)
    : cards_(std::move(cards)), cut_index_(cut_index) {
    // A cut index equal to the size is accepted, and cut_card_out then never turns true.
    if (cut_index_ > cards_.size()) {
        throw std::invalid_argument("cut card beyond the end of the shoe");
    }
}

Shoe Shoe::shuffled(ShuffleRandom& random, int decks) {
    std::vector<Card> cards = ordered_cards(decks);
    for (std::size_t i = cards.size(); i > 1; --i) {
        std::swap(cards[i - 1], cards[random.below(i)]);
    }
    // below(13) with a spread of 6 puts from_end anywhere from kCutCardFromEnd - 6 to
    // kCutCardFromEnd + 6, each equally likely.
    const std::size_t from_end =
        kCutCardFromEnd - kCutCardSpread + random.below(2 * kCutCardSpread + 1);
    // A shoe shorter than from_end gets cut index 0, so the cut card is out after the first draw.
    const std::size_t cut_index = cards.size() > from_end ? cards.size() - from_end : 0;
    return Shoe(std::move(cards), cut_index);
}

ValueCounts Shoe::remaining_values() const {
    return value_counts(std::span<const Card>(cards_).subspan(next_));
}

Card Shoe::draw() {
    if (next_ >= cards_.size()) {
        throw std::logic_error("the shoe is empty");
    }
    return cards_[next_++];
}

std::size_t Shoe::burn() {
    const Card first = draw();
    // If burn_count gives 3, four cards leave the shoe and burn returns 4.
    const int more = burn_count(first);
    for (int i = 0; i < more; ++i) {
        draw();
    }
    return static_cast<std::size_t>(more) + 1;
}

}  // namespace obrix::baccarat
