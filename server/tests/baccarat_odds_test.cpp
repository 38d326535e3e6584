// The standard combinatorial analysis of an eight-deck shoe, run through the same rule code
// the dealer uses, must give the published house figures.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "baccarat/rules.hpp"
#include "baccarat/shoe.hpp"

namespace obrix::baccarat {
namespace {

struct OutcomeWeights {
    std::uint64_t player = 0;
    std::uint64_t banker = 0;
    std::uint64_t tie = 0;
    std::uint64_t total() const { return player + banker + tie; }
};

// Walks every sequence of point values a hand can take from a full shoe, weighting each by the
// number of ways to draw it with the cards still left. Every path is scaled to six cards, so
// all weights share the denominator N (N-1) ... (N-5) and stay exact integers.
class ShoeEnumeration {
public:
    explicit ShoeEnumeration(int decks) {
        for (const Card card : ordered_cards(decks)) {
            ++left_[point_value(card)];
            ++cards_;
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

TEST(EightDeckOdds, EnumerationGivesThePublishedShares) {
    const OutcomeWeights weights = ShoeEnumeration(kDecksPerShoe).run();

    std::uint64_t sequences = 1;
    for (std::uint64_t n = 416; n > 410; --n) {
        sequences *= n;
    }
    ASSERT_EQ(weights.total(), sequences) << "every six-card sequence is counted exactly once";

    const double total = static_cast<double>(weights.total());
    EXPECT_NEAR(static_cast<double>(weights.banker) / total, 0.458597, 5e-7);
    EXPECT_NEAR(static_cast<double>(weights.player) / total, 0.446247, 5e-7);
    EXPECT_NEAR(static_cast<double>(weights.tie) / total, 0.095156, 5e-7);
}

}  // namespace
}  // namespace obrix::baccarat
