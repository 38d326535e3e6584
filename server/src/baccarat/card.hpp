// Playing cards as baccarat sees them: only the rank counts, suits never change a hand.
// Point values and the burn count of a card live here so that rules and shoe agree on them.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace obrix::baccarat {

// Rank 1 is the ace, 11 to 13 are jack, queen and king.
struct Card {
    std::uint8_t rank = 1;

    friend bool operator==(Card, Card) = default;
};

inline constexpr int kRanksPerSuit = 13;
inline constexpr int kCardsPerDeck = 52;

// Tens and faces count nothing; the ace counts one.
constexpr int point_value(Card card) {
    return card.rank >= 10 ? 0 : card.rank;
}

// The usual burn rule: the first card turned decides how many more are burned, and a ten or a
// face burns ten even though it counts nothing in a hand.
constexpr int burn_count(Card card) {
    return card.rank >= 10 ? 10 : card.rank;
}

// How many cards there are of each point value, 0 (tens and faces) to 9: all that the odds of a
// hand depend on.
using ValueCounts = std::array<int, 10>;

constexpr ValueCounts value_counts(std::span<const Card> cards) {
    ValueCounts counts{};
    for (const Card card : cards) {
        ++counts[static_cast<std::size_t>(point_value(card))];
    }
    return counts;
}

}  // namespace obrix::baccarat
