// The drawing tableau, checked against the casino chart and on whole hands dealt from
// scripted cards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baccarat/rules.hpp"

namespace obrix::baccarat {
namespace {

// The printed chart: rows are Banker's two-card total, columns Player's third card 0 to 9,
// then the column for "Player stood". D draws, S stands.
struct BankerRow {
    // Banker's two-card total; the rows cover totals 0 to 7 only.
    int banker_total;
    // Ten characters indexed by Player's third-card point value, 'D' for draw and 'S' for stand.
    std::string by_player_third;
    char when_player_stood;
};

// Row 3 reads 'S' only at index 8, so Banker on three stands just when Player's third card counts
// eight; row 6 draws only on six and seven.
const std::vector<BankerRow> kBankerChart = {
    // Player third: 0123456789
    {0, "DDDDDDDDDD", 'D'}, {1, "DDDDDDDDDD", 'D'}, {2, "DDDDDDDDDD", 'D'}, {3, "DDDDDDDDSD", 'D'},
    {4, "SSDDDDDDSS", 'D'}, {5, "SSSSDDDDSS", 'D'}, {6, "SSSSSSDDSS", 'S'}, {7, "SSSSSSSSSS", 'S'},
};

TEST(DrawingTableau, BankerFollowsTheChart) {
    for (const BankerRow& row : kBankerChart) {
        for (int third = 0; third <= 9; ++third) {
            // The int third card converts to the optional argument, and the expected answer is
            // whether the chart character is 'D'.
            EXPECT_EQ(banker_draws(row.banker_total, third), row.by_player_third[third] == 'D')
                << "banker " << row.banker_total << ", player third " << third;
        }
        // std::nullopt means Player stood on two cards; the chart then has Banker draw on 0 to 5
        // and stand on 6 and 7.
        EXPECT_EQ(banker_draws(row.banker_total, std::nullopt), row.when_player_stood == 'D')
            << "banker " << row.banker_total << ", player stood";
    }
}

TEST(DrawingTableau, PlayerDrawsOnFiveOrLessAndStandsOnSixOrSeven) {
    // Totals 8 and 9 are left out of this loop.
    for (int total = 0; total <= 7; ++total) {
        EXPECT_EQ(player_draws(total), total <= 5) << "player " << total;
    }
}

// Whole hands from cards in dealing order: P1 B1 P2 B2 then third cards.
struct HandCase {
    const char* name;
    // Ranks 1 to 13 in dealing order; any spare ranks at the end must stay undrawn.
    std::vector<int> ranks;
    int player_cards;
    int banker_cards;
    int player_total;
    int banker_total;
    Outcome outcome;
};

// Traced: {7, 5, 8, 5, 6, 9} gives Player 7+8=15, so 5, and Banker 5+5=10, so 0; Player draws the
// 6 for 1, and Banker on 0 draws the 9 for 9 and wins.
const std::vector<HandCase> kHands = {
    {"player natural nine stops banker drawing", {4, 3, 5, 1, 9, 9}, 2, 2, 9, 4, Outcome::Player},
    {"banker natural eight stops player drawing", {2, 4, 1, 4, 9, 9}, 2, 2, 3, 8, Outcome::Banker},
    {"two naturals of eight tie", {3, 6, 5, 2, 9, 9}, 2, 2, 8, 8, Outcome::Tie},
    {"faces count nothing", {13, 12, 11, 10, 9, 9}, 3, 3, 9, 9, Outcome::Tie},
    {"player stands on six, banker draws on five", {3, 2, 3, 3, 2, 9}, 2, 3, 6, 7, Outcome::Banker},
    {"player stands on seven, banker stands on six",
     {4, 3, 3, 3, 9, 9},
     2,
     2,
     7,
     6,
     Outcome::Player},
    {"banker three draws unless player drew an eight",
     {1, 1, 1, 2, 8, 9},
     3,
     2,
     0,
     3,
     Outcome::Banker},
    {"banker three draws on player's nine", {1, 1, 1, 2, 9, 5}, 3, 3, 1, 8, Outcome::Banker},
    {"banker four stands on player's ace", {1, 2, 1, 2, 1, 5}, 3, 2, 3, 4, Outcome::Banker},
    {"banker four draws on player's two", {1, 2, 1, 2, 2, 5}, 3, 3, 4, 9, Outcome::Banker},
    {"banker five stands on player's three", {1, 2, 1, 3, 3, 5}, 3, 2, 5, 5, Outcome::Tie},
    {"banker five draws on player's four", {1, 2, 1, 3, 4, 4}, 3, 3, 6, 9, Outcome::Banker},
    {"banker six draws on player's six", {2, 3, 2, 3, 6, 1}, 3, 3, 0, 7, Outcome::Banker},
    {"banker six stands on player's eight", {2, 3, 2, 3, 8, 1}, 3, 2, 2, 6, Outcome::Banker},
    {"banker seven stands whatever player drew", {2, 3, 2, 4, 6, 1}, 3, 2, 0, 7, Outcome::Banker},
    {"totals wrap past ten", {7, 5, 8, 5, 6, 9}, 3, 3, 1, 9, Outcome::Banker},
};

TEST(DrawingTableau, WholeHandsFromScriptedCards) {
    for (const HandCase& c : kHands) {
        std::size_t next = 0;
        // Each call hands out the next scripted rank; at() throws if play_hand asks for more cards
        // than the script holds.
        const Hand hand =
            play_hand([&] { return Card{static_cast<std::uint8_t>(c.ranks.at(next++))}; });
        EXPECT_EQ(hand.player.count, c.player_cards) << c.name;
        EXPECT_EQ(hand.banker.count, c.banker_cards) << c.name;
        EXPECT_EQ(hand.player.total, c.player_total) << c.name;
        EXPECT_EQ(hand.banker.total, c.banker_total) << c.name;
        EXPECT_EQ(hand.outcome, c.outcome) << c.name;
        // Checks that play_hand drew exactly the cards the two sides kept, so the spare ranks were
        // never touched.
        EXPECT_EQ(next, static_cast<std::size_t>(c.player_cards + c.banker_cards)) << c.name;
    }
}

TEST(CardValues, TensAndFacesCountZeroButBurnTen) {
    for (int rank = 1; rank <= 13; ++rank) {
        const Card card{static_cast<std::uint8_t>(rank)};
        // Ranks 10 to 13 are tens and faces: zero points, yet each burns ten cards.
        EXPECT_EQ(point_value(card), rank >= 10 ? 0 : rank);
        EXPECT_EQ(burn_count(card), rank >= 10 ? 10 : rank);
    }
}

}  // namespace
}  // namespace obrix::baccarat
