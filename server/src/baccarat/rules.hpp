// The punto banco drawing tableau: when Player and Banker take a third card, and who wins.
// Pure functions; the dealer, the odds enumeration and the tests all go through these.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>

#include "baccarat/card.hpp"
#include "baccarat/outcome.hpp"

namespace obrix::baccarat {

constexpr int add_points(int total, Card card) {
    return (total + point_value(card)) % 10;
}

// An eight or nine on the first two cards of either side ends the hand at once.
constexpr bool is_natural(int two_card_total) {
    return two_card_total >= 8;
}

constexpr bool player_draws(int player_total) {
    return player_total <= 5;
}

// Banker's rule depends on the value of Player's third card, or on none when Player stood.
constexpr bool banker_draws(int banker_total, std::optional<int> player_third_value) {
    if (!player_third_value) {
        return banker_total <= 5;
    }
    const int third = *player_third_value;
    switch (banker_total) {
        case 0:
        case 1:
        case 2:
            return true;
        case 3:
            return third != 8;
        case 4:
            return third >= 2 && third <= 7;
        case 5:
            return third >= 4 && third <= 7;
        case 6:
            return third == 6 || third == 7;
        default:
            return false;
    }
}

constexpr Outcome compare_totals(int player_total, int banker_total) {
    if (player_total > banker_total) {
        return Outcome::Player;
    }
    if (banker_total > player_total) {
        return Outcome::Banker;
    }
    return Outcome::Tie;
}

// The cards of one side in the order they were dealt; two or three of them.
struct HandSide {
    std::array<Card, 3> cards{};
    std::uint8_t count = 0;
    int total = 0;

    void take(Card card) {
        cards[count++] = card;
        total = add_points(total, card);
    }
};

struct Hand {
    HandSide player;
    HandSide banker;
    Outcome outcome = Outcome::Tie;
};

// Deals one hand from `draw` in casino order: Player, Banker, Player, Banker, then the third
// cards as the tableau says.
template <std::invocable Draw>
Hand play_hand(Draw&& draw) {
    Hand hand;
    hand.player.take(draw());
    hand.banker.take(draw());
    hand.player.take(draw());
    hand.banker.take(draw());
    if (!is_natural(hand.player.total) && !is_natural(hand.banker.total)) {
        std::optional<int> player_third;
        if (player_draws(hand.player.total)) {
            const Card third = draw();
            hand.player.take(third);
            player_third = point_value(third);
        }
        if (banker_draws(hand.banker.total, player_third)) {
            hand.banker.take(draw());
        }
    }
    hand.outcome = compare_totals(hand.player.total, hand.banker.total);
    return hand;
}

}  // namespace obrix::baccarat
