// The exact odds of a hand from the cards left in a shoe. A plain walk over every sequence of
// point values, written independently of the fast enumeration, must give the same integers for
// a full eight-deck shoe (the published house figures) and for depleted shoes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "baccarat/composition_odds.hpp"
#include "baccarat/rules.hpp"
#include "baccarat/shoe.hpp"
#include "baccarat/shoe_dealer.hpp"

namespace obrix::baccarat {
namespace {

// Walks every sequence of point values a hand can take from `left`, weighting each by the
// number of ways to draw it with the cards still left. Every path is scaled to six cards, so
// all weights share the denominator N (N-1) ... (N-5) and stay exact integers.
class PlainWalk {
public:
    explicit PlainWalk(const ValueCounts& left) {
        for (std::size_t value = 0; value < 10; ++value) {
            left_[value] = static_cast<std::uint64_t>(left[value]);
            cards_ += left_[value];
        }
    }

    OutcomeWeights run() {
        OutcomeWeights weights;
        for_each_value(1, [&](int p1, std::uint64_t w1) {
            for_each_value(w1, [&](int b1, std::uint64_t w2) {
                for_each_value(w2, [&](int p2, std::uint64_t w3) {
                    for_each_value(w3, [&](int b2, std::uint64_t w4) {
                        finish(weights, (p1 + p2) % 10, (b1 + b2) % 10, w4);
                    });
                });
            });
        });
        return weights;
    }

private:
    template <class Body>
    void for_each_value(std::uint64_t weight, Body&& body) {
        for (int value = 0; value <= 9; ++value) {
            if (left_[value] == 0) {
                continue;
            }
            const std::uint64_t w = weight * left_[value];
            --left_[value];
            --cards_;
            body(value, w);
            ++left_[value];
            ++cards_;
        }
    }

    // Weight of a path that stops now, scaled as if `more` further cards had been drawn.
    std::uint64_t scaled(std::uint64_t weight, int more) const {
        std::uint64_t left = cards_;
        for (int i = 0; i < more; ++i) {
            weight *= left--;
        }
        return weight;
    }

    static void add(OutcomeWeights& weights, Outcome outcome, std::uint64_t weight) {
        switch (outcome) {
            case Outcome::Player:
                weights.player += weight;
                break;
            case Outcome::Banker:
                weights.banker += weight;
                break;
            case Outcome::Tie:
                weights.tie += weight;
                break;
        }
    }

    void finish(OutcomeWeights& weights, int player, int banker, std::uint64_t weight) {
        if (is_natural(player) || is_natural(banker)) {
            add(weights, compare_totals(player, banker), scaled(weight, 2));
            return;
        }
        if (!player_draws(player)) {
            banker_turn(weights, player, banker, std::nullopt, weight, 1);
            return;
        }
        for_each_value(weight, [&](int third, std::uint64_t w) {
            banker_turn(weights, (player + third) % 10, banker, third, w, 0);
        });
    }

    void banker_turn(OutcomeWeights& weights, int player, int banker,
                     std::optional<int> player_third, std::uint64_t weight, int unused_cards) {
        if (!banker_draws(banker, player_third)) {
            add(weights, compare_totals(player, banker), scaled(weight, unused_cards + 1));
            return;
        }
        for_each_value(weight, [&](int third, std::uint64_t w) {
            add(weights, compare_totals(player, (banker + third) % 10), scaled(w, unused_cards));
        });
    }

    std::array<std::uint64_t, 10> left_{};
    std::uint64_t cards_ = 0;
};

std::uint64_t six_card_sequences(const ValueCounts& left) {
    std::uint64_t n = 0;
    for (const int count : left) {
        n += static_cast<std::uint64_t>(count);
    }
    std::uint64_t sequences = 1;
    for (int i = 0; i < 6; ++i) {
        sequences *= n - static_cast<std::uint64_t>(i);
    }
    return sequences;
}

void expect_same_weights(const OutcomeWeights& a, const OutcomeWeights& b, const char* name) {
    EXPECT_EQ(a.player, b.player) << name;
    EXPECT_EQ(a.banker, b.banker) << name;
    EXPECT_EQ(a.tie, b.tie) << name;
}

TEST(CompositionOdds, FullEightDeckShoeGivesThePublishedShares) {
    const ValueCounts full = value_counts(ordered_cards(kDecksPerShoe));
    EXPECT_EQ(full, (ValueCounts{128, 32, 32, 32, 32, 32, 32, 32, 32, 32}));

    const OutcomeWeights weights = composition_weights(full);
    ASSERT_EQ(weights.total(), six_card_sequences(full))
        << "every six-card sequence is counted exactly once";
    expect_same_weights(weights, PlainWalk(full).run(), "full shoe");

    const OutcomeOdds odds = composition_odds(full);
    EXPECT_NEAR(odds.banker, 0.458597, 5e-7);
    EXPECT_NEAR(odds.player, 0.446247, 5e-7);
    EXPECT_NEAR(odds.tie, 0.095156, 5e-7);
}

struct DepletedShoe {
    const char* name;
    ValueCounts left;                 // values 0 to 9
    std::optional<Outcome> favoured;  // the side with the larger chance, when the case is about it
};

// The five Player-favoured shoes are compositions met before real hands of seeded shoes: of
// about 150,000 hands, 37 started from such a shoe.
const std::vector<DepletedShoe> kDepletedShoes = {
    {"about a deck left", {18, 4, 3, 4, 5, 4, 2, 6, 3, 3}, std::nullopt},
    {"eight decks less 16 fours", {128, 32, 32, 32, 16, 32, 32, 32, 32, 32}, Outcome::Banker},
    {"rich in tens, as dealt", {26, 8, 7, 11, 11, 8, 3, 2, 7, 2}, Outcome::Player},
    {"short of eights", {21, 6, 5, 7, 8, 7, 2, 1, 5, 1}, Outcome::Player},
    {"short of sixes and sevens", {19, 6, 4, 7, 7, 7, 2, 1, 4, 1}, Outcome::Player},
    {"few sixes to nines", {17, 5, 5, 7, 5, 3, 1, 1, 2, 3}, Outcome::Player},
    {"short of eights and nines", {18, 8, 8, 10, 9, 9, 4, 5, 1, 2}, Outcome::Player},
    {"six cards: one of each of six values", {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}, std::nullopt},
    {"only tens and faces: every hand ties", {40, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Outcome::Tie},
    {"only nines: two naturals tie", {0, 0, 0, 0, 0, 0, 0, 0, 0, 12}, Outcome::Tie},
    {"fours and tens only", {30, 0, 0, 0, 20, 0, 0, 0, 0, 0}, std::nullopt},
};

TEST(CompositionOdds, DepletedShoesMatchThePlainWalkAndSumToOne) {
    for (const DepletedShoe& shoe : kDepletedShoes) {
        const OutcomeWeights weights = composition_weights(shoe.left);
        EXPECT_EQ(weights.total(), six_card_sequences(shoe.left)) << shoe.name;
        expect_same_weights(weights, PlainWalk(shoe.left).run(), shoe.name);

        const OutcomeOdds odds = composition_odds(shoe.left);
        EXPECT_NEAR(odds.player + odds.banker + odds.tie, 1.0, 1e-12) << shoe.name;
        if (shoe.favoured == Outcome::Player) {
            EXPECT_GT(odds.player, odds.banker) << shoe.name;
        } else if (shoe.favoured == Outcome::Banker) {
            EXPECT_GT(odds.banker, odds.player) << shoe.name;
        } else if (shoe.favoured == Outcome::Tie) {
            EXPECT_EQ(odds.tie, 1.0) << shoe.name;
        }
    }
}

TEST(CompositionOdds, RefusesShoesThatCannotFinishAHand) {
    EXPECT_THROW(composition_weights({1, 1, 1, 1, 1, 0, 0, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(composition_weights({10, -1, 1, 1, 1, 1, 1, 1, 1, 1}), std::invalid_argument);
    EXPECT_THROW(composition_weights({2000, 0, 0, 0, 0, 0, 0, 0, 0, 0}), std::invalid_argument);
}

TEST(CompositionOdds, FollowsTheShoeAsItIsDealt) {
    auto random = ShuffleRandom::from_seed(21);
    ShoeDealer dealer(Shoe::shuffled(random));
    int cards_left = 416 - static_cast<int>(dealer.burned());
    while (!dealer.finished()) {
        const ValueCounts before = dealer.remaining_values();
        int sum = 0;
        for (const int count : before) {
            sum += count;
        }
        ASSERT_EQ(sum, cards_left);
        const Hand hand = dealer.deal();
        // The cards of the hand leave the composition, and nothing else does.
        ValueCounts expected = before;
        for (const HandSide* side : {&hand.player, &hand.banker}) {
            for (std::uint8_t i = 0; i < side->count; ++i) {
                --expected[static_cast<std::size_t>(point_value(side->cards[i]))];
            }
            cards_left -= side->count;
        }
        ASSERT_EQ(dealer.remaining_values(), expected);
    }
}

}  // namespace
}  // namespace obrix::baccarat
