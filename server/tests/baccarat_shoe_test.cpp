// The shoe: a full eight decks, a reproducible shuffle, the burn rule, the cut card and the
// last hand after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "baccarat/shoe.hpp"
#include "baccarat/shoe_dealer.hpp"
#include "baccarat/shuffle_random.hpp"

namespace obrix::baccarat {
namespace {

// Draws until remaining() is zero, so the shoe is left empty and the vector holds the cards in
// dealing order.
std::vector<Card> all_cards(Shoe& shoe) {
    std::vector<Card> cards;
    while (shoe.remaining() > 0) {
        cards.push_back(shoe.draw());
    }
    return cards;
}

// Counts by rank in a map, so a rank that never appears has no entry and shows up in the size
// check.
std::map<int, int> rank_counts(const std::vector<Card>& cards) {
    std::map<int, int> counts;
    for (const Card card : cards) {
        ++counts[card.rank];
    }
    return counts;
}

TEST(Shoe, ShuffleKeepsEveryCardOfEightDecks) {
    auto random = ShuffleRandom::from_seed(7);
    Shoe shoe = Shoe::shuffled(random);
    const std::vector<Card> cards = all_cards(shoe);
    // Eight decks of 52 make 416 cards, and each of the 13 ranks appears 8 times 4, that is 32
    // times.
    ASSERT_EQ(cards.size(), 416u);
    const auto counts = rank_counts(cards);
    ASSERT_EQ(counts.size(), 13u);
    for (const auto& [rank, count] : counts) {
        EXPECT_EQ(count, 32) << "rank " << rank;
    }
    // Compares with the unshuffled order to catch a shuffle that leaves the cards where they were.
    EXPECT_NE(cards, ordered_cards(8)) << "the cards were actually moved";
}

TEST(Shoe, SameSeedSameOrderOtherSeedOtherOrder) {
    auto first = ShuffleRandom::from_seed(42);
    auto again = ShuffleRandom::from_seed(42);
    auto other = ShuffleRandom::from_seed(43);
    Shoe a = Shoe::shuffled(first);
    Shoe b = Shoe::shuffled(again);
    Shoe c = Shoe::shuffled(other);
    EXPECT_EQ(a.cut_index(), b.cut_index());
    const auto cards_a = all_cards(a);
    EXPECT_EQ(cards_a, all_cards(b));
    EXPECT_NE(cards_a, all_cards(c));
}

TEST(Shoe, CutCardSitsAboutOneDeckFromTheEnd) {
    auto random = ShuffleRandom::from_seed(3);
    // One generator serves all 200 shuffles, so each shoe gets its own cut position.
    for (int i = 0; i < 200; ++i) {
        const Shoe shoe = Shoe::shuffled(random);
        const std::size_t behind = 416 - shoe.cut_index();
        EXPECT_GE(behind, kCutCardFromEnd - kCutCardSpread);
        EXPECT_LE(behind, kCutCardFromEnd + kCutCardSpread);
    }
}

TEST(Shoe, BurnTakesTheFirstCardAndAsManyMoreAsItSays) {
    struct BurnCase {
        int first_rank;
        std::size_t burned;
    };
    // The first card burns itself plus as many more as its rank, with 10 to 13 counting ten: a 5
    // burns 6, a king 11.
    for (const BurnCase c :
         {BurnCase{1, 2}, BurnCase{5, 6}, BurnCase{9, 10}, BurnCase{10, 11}, BurnCase{13, 11}}) {
        std::vector<Card> cards(30, Card{2});
        cards[0] = Card{static_cast<std::uint8_t>(c.first_rank)};
        Shoe shoe(cards, 25);
        EXPECT_EQ(shoe.burn(), c.burned) << "first card rank " << c.first_rank;
        EXPECT_EQ(shoe.remaining(), 30 - c.burned);
    }
}

TEST(ShoeDealer, TheHandAfterTheCutCardIsTheLast) {
    // A king burns eleven cards; every later card is a ten, so every hand takes six cards and
    // hand n (from 1) uses cards 11 + 6 (n - 1) to 16 + 6 (n - 1).
    struct CutCase {
        std::size_t cut_index;
        std::size_t hands;
    };
    // Traced for cut 28: hand 3 uses cards 23 to 28 and reaches the cut, so hand 4 ends the shoe;
    // cut 29 is first reached by hand 4, so hand 5 is last; likewise 34 gives 5 and 35 gives 6.
    for (const CutCase c :
         {CutCase{28, 4}, CutCase{29, 5}, CutCase{30, 5}, CutCase{34, 5}, CutCase{35, 6}}) {
        // Eighty cards leave room past the sixth hand, which ends at card 46.
        std::vector<Card> cards(80, Card{10});
        cards[0] = Card{13};
        ShoeDealer dealer(Shoe(cards, c.cut_index));
        EXPECT_EQ(dealer.burned(), 11u);
        while (!dealer.finished()) {
            const Hand hand = dealer.deal();
            EXPECT_EQ(hand.player.count + hand.banker.count, 6);
        }
        EXPECT_EQ(dealer.hands_dealt(), c.hands) << "cut card before card " << c.cut_index;
        // Dealing once finished() is true throws.
        EXPECT_THROW(dealer.deal(), std::logic_error);
    }
}

TEST(ShuffleRandom, BelowStaysInRange) {
    auto random = ShuffleRandom::from_seed(11);
    // Bounds run from 1, where the only answer is 0, up to 2 to the 40th.
    for (std::uint64_t bound : {1ull, 2ull, 3ull, 416ull, 1ull << 40}) {
        for (int i = 0; i < 1000; ++i) {
            EXPECT_LT(random.below(bound), bound);
        }
    }
    // A zero bound has no valid answer and throws.
    EXPECT_THROW(random.below(0), std::invalid_argument);
}

}  // namespace
}  // namespace obrix::baccarat
