#include "baccarat/composition_odds.hpp"

#include <array>
#include <optional>
#include <stdexcept>

#include "baccarat/rules.hpp"

namespace obrix::baccarat {
namespace {

// Beyond this the six-card denominator no longer fits in 64 bits.
constexpr int kMaxCards = 1024;

constexpr std::size_t index(Outcome outcome) {
    return static_cast<std::size_t>(outcome);
}

// kThirdCardOutcome[banker][player][value]: how the hand ends when Banker, on a total of
// `banker`, draws a card of `value` against Player's final total `player`.
constexpr auto kThirdCardOutcome = [] {
    std::array<std::array<std::array<std::uint8_t, 10>, 10>, 10> table{};
    for (int banker = 0; banker < 10; ++banker) {
        for (int player = 0; player < 10; ++player) {
            for (int value = 0; value < 10; ++value) {
                table[banker][player][value] =
                    static_cast<std::uint8_t>(index(compare_totals(player, (banker + value) % 10)));
            }
        }
    }
    return table;
}();

using PerOutcome = std::array<std::uint64_t, 3>;  // indexed by Outcome

// The first four cards, summed over every way to deal them that leaves the two sides on the
// same two-card totals: their number (m0), and how many of each value they took, to first
// (m1) and second order (m2). The third cards are drawn from what those four left, and a
// count of cards left is linear in what was taken, so these sums are all the third cards need.
struct FirstFourMoments {
    std::uint64_t m0 = 0;
    std::array<std::uint64_t, 10> m1{};
    std::array<std::array<std::uint64_t, 10>, 10> m2{};
};

// All sums run in unsigned 64-bit arithmetic, which wraps: the expansions below subtract, but
// every final weight lies between 0 and N (N-1) ... (N-5) < 2^64, so it comes out exact.
class Enumeration {
public:
    explicit Enumeration(const ValueCounts& left) : left_(left) {
        int cards = 0;
        for (const int count : left_) {
            if (count < 0) {
                throw std::invalid_argument("a negative number of cards");
            }
            cards += count;
        }
        if (cards < 6 || cards > kMaxCards) {
            throw std::invalid_argument("a hand needs a shoe of 6 to 1024 cards");
        }
        cards_ = static_cast<std::uint64_t>(cards);
        for (std::size_t banker = 0; banker < 10; ++banker) {
            for (std::size_t player = 0; player < 10; ++player) {
                for (std::size_t value = 0; value < 10; ++value) {
                    by_third_card_[banker][player][kThirdCardOutcome[banker][player][value]] +=
                        count(value);
                }
            }
        }
    }

    OutcomeWeights run() {
        for (int p1 = 0; p1 < 10; ++p1) {
            for (int p2 = p1; p2 < 10; ++p2) {
                for (int b1 = 0; b1 < 10; ++b1) {
                    for (int b2 = b1; b2 < 10; ++b2) {
                        first_four(p1, p2, b1, b2);
                    }
                }
            }
        }
        for (int player = 0; player < 10; ++player) {
            for (int banker = 0; banker < 10; ++banker) {
                if (!is_natural(player) && !is_natural(banker)) {
                    third_cards(player, banker);
                }
            }
        }
        return OutcomeWeights{.player = sums_[index(Outcome::Player)],
                              .banker = sums_[index(Outcome::Banker)],
                              .tie = sums_[index(Outcome::Tie)]};
    }

private:
    std::uint64_t count(std::size_t value) const {
        return static_cast<std::uint64_t>(left_[value]);
    }

    void add(Outcome outcome, std::uint64_t ways) { sums_[index(outcome)] += ways; }

    // Player holds p1 and p2, Banker b1 and b2, each side's two in either order.
    void first_four(int p1, int p2, int b1, int b2) {
        const std::array<std::size_t, 4> cards = {
            static_cast<std::size_t>(p1), static_cast<std::size_t>(b1),
            static_cast<std::size_t>(p2), static_cast<std::size_t>(b2)};
        std::uint64_t ways = (p1 == p2 ? 1 : 2) * (b1 == b2 ? 1 : 2);
        std::array<int, 10> used{};
        for (const std::size_t value : cards) {
            const int available = left_[value] - used[value];
            if (available <= 0) {
                return;
            }
            ways *= static_cast<std::uint64_t>(available);
            ++used[value];
        }
        const int player = (p1 + p2) % 10;
        const int banker = (b1 + b2) % 10;
        if (is_natural(player) || is_natural(banker)) {
            add(compare_totals(player, banker), ways * (cards_ - 4) * (cards_ - 5));
            return;
        }
        FirstFourMoments& m = moments_[player][banker];
        m.m0 += ways;
        for (const std::size_t a : cards) {
            m.m1[a] += ways;
            if (player_draws(player)) {
                for (const std::size_t b : cards) {
                    m.m2[a][b] += ways;
                }
            }
        }
    }

    // Adds the hands that start on these two-card totals, neither a natural.
    void third_cards(int player, int banker) {
        const FirstFourMoments& m = moments_[player][banker];
        if (m.m0 == 0) {
            return;
        }
        if (!player_draws(player)) {
            if (banker_draws(banker, std::nullopt)) {
                // Banker's card comes from what the first four left; one card goes unused.
                PerOutcome ways = times(by_third_card_[banker][player], m.m0);
                for (std::size_t value = 0; value < 10; ++value) {
                    ways[kThirdCardOutcome[banker][player][value]] -= m.m1[value];
                }
                for (std::size_t o = 0; o < 3; ++o) {
                    sums_[o] += ways[o] * (cards_ - 5);
                }
            } else {
                add(compare_totals(player, banker), m.m0 * (cards_ - 4) * (cards_ - 5));
            }
            return;
        }
        for (std::size_t third = 0; third < 10; ++third) {
            // Ways to deal the first four and then a Player card of this value.
            const std::uint64_t with_third = count(third) * m.m0 - m.m1[third];
            const int player_total = (player + static_cast<int>(third)) % 10;
            if (!banker_draws(banker, static_cast<int>(third))) {
                add(compare_totals(player_total, banker), with_third * (cards_ - 5));
                continue;
            }
            // Banker's card of value v: (left[v] - taken[v] - [v == third]) ways, summed over
            // the first four weighted by (left[third] - taken[third]).
            const auto& outcome_of = kThirdCardOutcome[banker][player_total];
            PerOutcome ways = times(by_third_card_[banker][player_total], with_third);
            ways[outcome_of[third]] -= with_third;
            for (std::size_t value = 0; value < 10; ++value) {
                ways[outcome_of[value]] -= count(third) * m.m1[value] - m.m2[third][value];
            }
            for (std::size_t o = 0; o < 3; ++o) {
                sums_[o] += ways[o];
            }
        }
    }

    static PerOutcome times(const PerOutcome& cards, std::uint64_t ways) {
        return {cards[0] * ways, cards[1] * ways, cards[2] * ways};
    }

    const ValueCounts& left_;
    std::uint64_t cards_ = 0;
    // [Banker's two-card total][Player's final total][outcome]: cards of the whole composition
    // that, as Banker's third card, end the hand with that outcome.
    std::array<std::array<PerOutcome, 10>, 10> by_third_card_{};
    // [Player's two-card total][Banker's two-card total]
    std::array<std::array<FirstFourMoments, 10>, 10> moments_{};
    PerOutcome sums_{};
};

}  // namespace

OutcomeWeights composition_weights(const ValueCounts& left) {
    return Enumeration(left).run();
}

OutcomeOdds composition_odds(const ValueCounts& left) {
    const OutcomeWeights weights = composition_weights(left);
    const auto total = static_cast<double>(weights.total());
    return OutcomeOdds{.player = static_cast<double>(weights.player) / total,
                       .banker = static_cast<double>(weights.banker) / total,
                       .tie = static_cast<double>(weights.tie) / total};
}

}  // namespace obrix::baccarat
