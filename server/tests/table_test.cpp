// The table: wire form of marks and forecasts, the bodies of a shoe as it is dealt, the
// sequence of shoes and breaks, and the thread that runs it.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "table/backtest.hpp"
#include "table/live_table.hpp"
#include "table/shoe_session.hpp"
#include "table/table_program.hpp"
#include "table/wire_json.hpp"

namespace obrix::table {
namespace {

using baccarat::Outcome;
using baccarat::ShuffleRandom;
using nlohmann::ordered_json;

// render_mark takes the shoe id, the hand number and the outcome and writes every member as a
// string, so hand 7 becomes "7". Text is the first letter of the Type word. The whole body is
// compared as exact text, so member order and the absence of spaces are both part of the wire
// form.
TEST(WireJson, MarkHasFourStringMembersInOrder) {
    EXPECT_EQ(render_mark("0a1b2c3d", 7, Outcome::Tie),
              R"({"DataX":"0a1b2c3d","DataY":"7","Type":"Tie","Text":"T"})");
    EXPECT_EQ(render_mark("ff", 12, Outcome::Banker),
              R"({"DataX":"ff","DataY":"12","Type":"Banker","Text":"B"})");
}

// The next-forecast form carries only the strategy name and the probabilities map, with Player
// written first. The pick is not written; a client works it out from the two values.
TEST(WireJson, ForecastAndHistoryEntry) {
    const strategies::Forecast forecast{
        .player = 0.5443, .banker = 0.4557, .pick = baccarat::Side::Player};
    EXPECT_EQ(render_next_forecast("패턴법", forecast),
              R"({"strategy":"패턴법","probabilities":{"Player":0.5443,"Banker":0.4557}})");
    // The strategy is written by name, not by index: index 4 of kStrategies is 마르코프법. The turn
    // passes through unchanged, and the stated pick (Player) is kept apart from the actual side
    // (Banker).
    const strategies::HistoryEntry entry{.strategy = 4,
                                         .rule_side = baccarat::Side::Player,
                                         .forecast = forecast,
                                         .actual = baccarat::Side::Banker,
                                         .correct = false,
                                         .turn = 17};
    EXPECT_EQ(render_history_entry(entry),
              R"({"strategy":"마르코프법","probabilities":{"Player":0.5443,"Banker":0.4557},)"
              R"("actualOutcome":"Banker","isCorrect":false,"turn":17})");
}

TEST(ShoeSession, BodiesDescribeTheWholeShoe) {
    auto random = ShuffleRandom::from_seed(5);
    // A fixed seed gives the same shuffled shoe on every run. The session is dealt one hand at a
    // time until the shoe is finished.
    ShoeSession session("5eed0001", baccarat::Shoe::shuffled(random));
    std::vector<std::string> outcomes;
    std::vector<ordered_json> earlier_history;
    // Each deal publishes a fresh snapshot. Its history must keep every earlier entry, unchanged
    // and in the same place, and may only add entries at the end.
    while (!session.finished()) {
        outcomes.emplace_back(baccarat::outcome_word(session.deal().outcome));
        const auto snapshot = session.snapshot();
        const auto history = ordered_json::parse(snapshot->predictions_body)["history"];
        // Entries, once written, never change: each body extends the one before.
        ASSERT_GE(history.size(), earlier_history.size());
        for (std::size_t i = 0; i < earlier_history.size(); ++i) {
            ASSERT_EQ(history[i], earlier_history[i]);
        }
        earlier_history.assign(history.begin(), history.end());
    }
    // A shoe of more than 40 hands makes sure the checks below run over a real shoe.
    ASSERT_GT(outcomes.size(), 40u);

    const auto snapshot = session.snapshot();
    // The hand count includes ties, so it matches the number of outcomes collected above.
    EXPECT_EQ(snapshot->hands, static_cast<int>(outcomes.size()));
    const auto marks = ordered_json::parse(snapshot->marks_body);
    ASSERT_EQ(marks.size(), outcomes.size());
    // There is one mark per hand. DataY is the 1-based hand number as text, and Text is the first
    // letter of the outcome word; for example, the third hand, a Banker, gives DataY "3" and Text
    // "B".
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto& mark = marks[i];
        ASSERT_EQ(mark.size(), 4u);
        EXPECT_EQ(mark["DataX"], "5eed0001");
        EXPECT_EQ(mark["DataY"], std::to_string(i + 1));
        EXPECT_EQ(mark["Type"], outcomes[i]);
        EXPECT_EQ(mark["Text"], outcomes[i].substr(0, 1));
    }

    const auto body = ordered_json::parse(snapshot->predictions_body);
    // nextPredictions holds one map per strategy, in kStrategies order. ordered_json keeps
    // insertion order, so begin() being "Player" confirms that Player is written first.
    const auto& next = body["nextPredictions"];
    ASSERT_EQ(next.size(), strategies::kStrategyCount);
    for (std::size_t i = 0; i < next.size(); ++i) {
        EXPECT_EQ(next[i]["strategy"], std::string(strategies::kStrategies[i].name));
        const auto& map = next[i]["probabilities"];
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map.begin().key(), "Player");
        EXPECT_DOUBLE_EQ(map["Player"].get<double>() + map["Banker"].get<double>(), 1.0);
    }

    // Only decided hands produce history entries. Ties count towards the hand total but add none.
    std::size_t decided = 0;
    for (const auto& outcome : outcomes) {
        decided += outcome == "Tie" ? 0 : 1;
    }
    const auto& history = body["history"];
    ASSERT_EQ(history.size(), decided * strategies::kStrategyCount);
    // History is grouped by decided hand, with the strategies cycling in table order. With six
    // strategies, entry 13 is strategy 1 of the third decided hand. Turn numbers include ties, so
    // turn 5 is checked against outcomes[4] even when an earlier hand was a tie. isCorrect must
    // agree with the strict larger-value rule, so equal values count as Banker.
    for (std::size_t i = 0; i < history.size(); ++i) {
        const auto& entry = history[i];
        EXPECT_EQ(entry["strategy"],
                  std::string(strategies::kStrategies[i % strategies::kStrategyCount].name));
        const int turn = entry["turn"];
        ASSERT_GE(turn, 1);
        EXPECT_EQ(entry["actualOutcome"], outcomes.at(static_cast<std::size_t>(turn - 1)))
            << "turn numbers count every hand, ties included";
        const double player = entry["probabilities"]["Player"];
        const double banker = entry["probabilities"]["Banker"];
        const std::string favoured = player > banker ? "Player" : "Banker";
        EXPECT_EQ(entry["isCorrect"], favoured == entry["actualOutcome"]);
    }
}

TEST(TableProgram, ShoesFollowOneAnotherWithABreakBetween) {
    // Short waits and a table that opens 12 hands into its first shoe.
    const TableTiming timing{
        .hand_interval = Seconds(0.2), .shoe_break = Seconds(1.5), .start_hands = 12};
    TableProgram program(ShuffleRandom::from_seed(9), timing);

    // The first advance already shows 12 hands and asks for one hand interval before the next
    // step.
    TableStep step = program.advance();
    EXPECT_EQ(step.snapshot->hands, 12) << "the table opens with a shoe in progress";
    EXPECT_EQ(step.wait, Seconds(0.2));
    const std::string first_shoe = step.snapshot->shoe_id;
    EXPECT_EQ(first_shoe.size(), 8u);

    int hands = step.snapshot->hands;
    // Each following step deals exactly one more hand of the same shoe, until a step showing zero
    // hands marks the break.
    for (;;) {
        step = program.advance();
        if (step.snapshot->hands == 0) {
            break;
        }
        EXPECT_EQ(step.snapshot->hands, ++hands);
        EXPECT_EQ(step.snapshot->shoe_id, first_shoe);
        EXPECT_EQ(step.wait, Seconds(0.2));
    }
    // The break publishes the empty bodies and asks for the longer shoe_break wait.
    EXPECT_EQ(step.snapshot->marks_body, "[]");
    EXPECT_EQ(step.snapshot->predictions_body, R"({"nextPredictions":[],"history":[]})");
    EXPECT_EQ(step.wait, Seconds(1.5));

    // After the break, a new shoe starts from hand 1 under a new id.
    step = program.advance();
    EXPECT_EQ(step.snapshot->hands, 1) << "later shoes start from their first hand";
    EXPECT_NE(step.snapshot->shoe_id, first_shoe);
    EXPECT_EQ(step.snapshot->shoe_id.find('_'), std::string::npos);
}

// A seed repeats the cards, never the shoe ids: those come from the operating system, so a
// mark seen by any client says nothing about the seed or the cards to come.
TEST(TableProgram, SameSeedDealsTheSameCardsUnderShoeIdsOfTheirOwn) {
    const TableTiming timing{};
    // Two programs built from the same seed are advanced in lockstep.
    TableProgram a(ShuffleRandom::from_seed(77), timing);
    TableProgram b(ShuffleRandom::from_seed(77), timing);
    std::set<std::string> ids;
    int shoes = 0;
    for (int i = 0; i < 200; ++i) {
        const auto step_a = a.advance();
        const auto step_b = b.advance();
        // The same cards mean the same hand counts at every step. Break steps show no shoe, so
        // they are skipped, while the ids of the dealt steps must still differ.
        ASSERT_EQ(step_a.snapshot->hands, step_b.snapshot->hands);
        if (step_a.snapshot->hands == 0) {
            continue;
        }
        ASSERT_NE(step_a.snapshot->shoe_id, step_b.snapshot->shoe_id) << "hand " << i;
        // A step showing a single hand is counted as the start of a shoe. Both tables' ids go into
        // one set, and the final check expects two new ids per counted start.
        if (step_a.snapshot->hands == 1) {
            ++shoes;
        }
        ids.insert(step_a.snapshot->shoe_id);
        ids.insert(step_b.snapshot->shoe_id);
        // DataX holds the shoe id, so it is erased before the marks are compared. What is left
        // depends only on the cards.
        auto marks_a = ordered_json::parse(step_a.snapshot->marks_body);
        auto marks_b = ordered_json::parse(step_b.snapshot->marks_body);
        for (auto* marks : {&marks_a, &marks_b}) {
            for (auto& mark : *marks) {
                mark.erase("DataX");
            }
        }
        ASSERT_EQ(marks_a, marks_b) << "the same cards, hand " << i;
        // The predictions body is compared whole, because it matched in full under different shoe
        // ids.
        ASSERT_EQ(step_a.snapshot->predictions_body, step_b.snapshot->predictions_body);
    }
    EXPECT_GE(shoes, 2);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(2 * shoes))
        << "every shoe of either table has an id of its own";
}

TEST(LiveTable, DealsOnItsOwnThreadUntilStopped) {
    SnapshotBoard board;
    // Millisecond waits let several shoes pass quickly on the table's own thread.
    const TableTiming timing{
        .hand_interval = Seconds(0.001), .shoe_break = Seconds(0.001), .start_hands = 1};
    LiveTable table(TableProgram(ShuffleRandom::from_seed(1), timing), board);
    table.start();
    EXPECT_GE(board.current()->hands, 1) << "the first hand is on the board when start returns";

    // Wait, with a generous cap, until the table has moved on to another shoe.
    std::set<std::string> shoes;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The loop polls the board every millisecond, for at most 20 seconds, collecting shoe ids and
    // skipping snapshots whose id is empty, until three distinct shoes have been seen.
    while (shoes.size() < 3 && std::chrono::steady_clock::now() < give_up) {
        const auto snapshot = board.current();
        if (!snapshot->shoe_id.empty()) {
            shoes.insert(snapshot->shoe_id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After stop, the board still holds the very same snapshot pointer 20 ms later. The comparison
    // is by identity, not by content.
    table.stop();
    EXPECT_GE(shoes.size(), 2u);
    const auto after_stop = board.current();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(board.current(), after_stop) << "nothing is published after stop";
}

TEST(SnapshotBoard, ASharedBodyOutlivesItsSnapshotOnTheBoard) {
    SnapshotBoard board;
    // A new board already holds a snapshot whose marks body is "[]".
    EXPECT_EQ(board.current()->marks_body, "[]");
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->marks_body = "[1]";
    board.publish(snapshot);
    // Once the caller drops its reference, the board's own reference is the one that keeps the
    // snapshot alive.
    snapshot.reset();
    const auto body = share_body(board.current(), &Snapshot::marks_body);
    board.publish(empty_snapshot());
    EXPECT_EQ(*body, "[1]");
}

// The side the client shows for a map: among the entries other than "Tie", in map order, the
// largest value, a later entry winning on equal values.
std::optional<std::string> client_pick(const ordered_json& probabilities) {
    std::optional<std::string> pick;
    // The first entry other than Tie is always taken, because pick is still empty, so the starting
    // value of best does not matter. With >=, equal values go to the later key:
    // {"Player":0.5,"Banker":0.5} gives "Banker".
    double best = 0.0;
    for (const auto& [key, value] : probabilities.items()) {
        if (key != "Tie" && (!pick || value.get<double>() >= best)) {
            pick = key;
            best = value.get<double>();
        }
    }
    return pick;
}

TEST(ShoeSession, TheClientShowsEveryRulesOwnSide) {
    auto random = ShuffleRandom::from_seed(31);
    std::size_t both_picked = 0;
    for (int shoe = 0; shoe < 10; ++shoe) {
        ShoeSession session("5eed0002", baccarat::Shoe::shuffled(random));
        while (!session.finished()) {
            session.deal();
            const auto next =
                ordered_json::parse(session.snapshot()->predictions_body)["nextPredictions"];
            const auto& analysed = session.analysis().next();
            // One picked side per strategy, read from the published JSON the way a client reads
            // it.
            std::array<std::optional<std::string>, strategies::kStrategyCount> shown;
            for (std::size_t i = 0; i < strategies::kStrategyCount; ++i) {
                shown[i] = client_pick(next[i]["probabilities"]);
                ASSERT_TRUE(shown[i].has_value());
                // Whenever the rule backs a side, the client's reading of the map must be that
                // side.
                if (analysed[i].rule_side) {
                    ASSERT_EQ(*shown[i], baccarat::side_word(*analysed[i].rule_side))
                        << strategies::kStrategies[i].name << " after hand "
                        << session.analysis().hands();
                }
                // No published map states more than 0.501 for Player.
                EXPECT_LE(next[i]["probabilities"]["Player"].get<double>(), 0.501);
            }
            // 연승법 and 퐁당법
            if (analysed[0].rule_side && analysed[1].rule_side) {
                ++both_picked;
                // When 연승법 and 퐁당법 both back a side, a client must see opposite sides for them.
                ASSERT_NE(shown[0], shown[1]) << "after hand " << session.analysis().hands();
            }
        }
    }
    EXPECT_GT(both_picked, 500u);
}

TEST(Backtest, TalliesAddUpAndRepeatWithTheSeed) {
    auto random = ShuffleRandom::from_seed(2024);
    // Backtest over 50 shoes with exact_odds left at its default, which the checks on exact_odds
    // below show is on.
    const BacktestTotals totals = run_backtest(50, random);
    EXPECT_EQ(totals.shoes, 50u);
    // Every hand is a Player win, a Banker win or a tie, so the three tallies sum to the hands.
    EXPECT_EQ(totals.player + totals.banker + totals.tie, totals.hands);
    const std::uint64_t decided = totals.player + totals.banker;
    // Each strategy shows a forecast for every decided hand. Its reliability totals, split by the
    // favoured side, add back up to the decided hands and to the hits.
    for (const StrategyTally& tally : totals.strategies) {
        EXPECT_EQ(tally.shown.predictions, decided);
        EXPECT_LE(tally.shown.hits, tally.shown.predictions);
        EXPECT_LE(tally.rule_picks, decided);
        const ReliabilityCell banker = tally.shown.reliability.total(baccarat::Side::Banker);
        const ReliabilityCell player = tally.shown.reliability.total(baccarat::Side::Player);
        EXPECT_EQ(banker.forecasts + player.forecasts, decided);
        EXPECT_EQ(player.forecasts, tally.shown.favoured_player);
        EXPECT_EQ(banker.hits + player.hits, tally.shown.hits);
    }
    // The always-Banker baseline forecasts every decided hand and wins exactly the Banker wins.
    EXPECT_EQ(totals.always_banker.predictions, decided);
    EXPECT_EQ(totals.always_banker.hits, totals.banker);
    EXPECT_EQ(totals.exact_odds.predictions, decided);
    // exact_odds forecasts every decided hand, and its stated values average at least 0.5.
    EXPECT_GE(totals.exact_odds.stated / static_cast<double>(decided), 0.5);

    auto again = ShuffleRandom::from_seed(2024);
    BacktestOptions without_exact_odds;
    without_exact_odds.exact_odds = false;
    // The same seed repeats the deal. With exact_odds off, hands, Banker wins and the 패턴법 hits all
    // still match, and exact_odds records nothing.
    const BacktestTotals repeat = run_backtest(50, again, without_exact_odds);
    EXPECT_EQ(repeat.hands, totals.hands);
    EXPECT_EQ(repeat.banker, totals.banker);
    EXPECT_EQ(repeat.strategies[3].shown.hits, totals.strategies[3].shown.hits);
    EXPECT_EQ(repeat.exact_odds.predictions, 0u) << "left out when not asked for";
}

TEST(Backtest, EveryStatedProbabilityComesTrue) {
    // 4,000 shoes, about 270,000 decided hands. Maps that weighed a rule's record in the shoe
    // stated up to 0.55 for Player, and their Banker bins ran 4.9 to 5.8 standard errors above
    // their hit rates.
    auto random = ShuffleRandom::from_seed(13);
    BacktestOptions without_exact_odds;
    without_exact_odds.exact_odds = false;
    // A large run, so each Banker row holds enough forecasts for a standard-error test.
    const BacktestTotals totals = run_backtest(4000, random, without_exact_odds);
    for (std::size_t i = 0; i < strategies::kStrategyCount; ++i) {
        const std::string name(strategies::kStrategies[i].name);
        const StrategyTally& tally = totals.strategies[i];
        const Reliability& reliability = tally.shown.reliability;
        const auto rows = reliability.rows(baccarat::Side::Banker);
        ASSERT_FALSE(rows.empty()) << name;
        for (const ReliabilityRow& row : rows) {
            // Each Banker row's hit rate must stay within 3 standard errors of what its forecasts
            // stated.
            EXPECT_LE(std::fabs(row.cell.gap_in_standard_errors()), 3.0)
                << name << ": Banker forecasts stating [" << row.from << ", " << row.to
                << ") averaged " << row.cell.mean_stated() << " and won " << row.cell.hit_rate()
                << " of " << row.cell.forecasts;
        }
        EXPECT_GT(reliability.total(baccarat::Side::Player).forecasts, 0u) << name;
        // Player forecasts do occur, but never above 0.501. Every rule backed a side at least
        // once, and no shown side ever went against its rule.
        EXPECT_LE(reliability.highest_stated(baccarat::Side::Player), 0.501) << name;
        EXPECT_GT(tally.rule_picks, 0u) << name;
        EXPECT_EQ(tally.against_rule, 0u) << name << " showed the other side than its rule";
    }
}

TEST(Reliability, RowsJoinSmallBinsAndMeasureTheGap) {
    Reliability reliability;
    // 600 forecasts at 0.505 and 300 at 0.515, all won by the favoured side half the time,
    // 200 at 0.53 and a last 50 at 0.61: the first three bins make a row of 1,100 and the
    // remainder joins it.
    const auto add = [&](int count, double stated) {
        for (int i = 0; i < count; ++i) {
            reliability.add(baccarat::Side::Banker, stated, i % 2 == 0);
        }
    };
    // The bins are 0.01 wide: 0.505 falls in [0.50, 0.51), 0.515 in [0.51, 0.52) and 0.53 in
    // [0.53, 0.54).
    add(600, 0.505);
    add(300, 0.515);
    add(200, 0.53);
    add(50, 0.61);
    // The 2,000 at 0.55 make a row on their own, and the 50 at 0.61 are too few to stand alone.
    add(2000, 0.55);
    reliability.add(baccarat::Side::Player, 0.5001, true);

    const auto rows = reliability.rows(baccarat::Side::Banker);
    // Row 0 is 600 + 300 + 200 = 1,100 over [0.50, 0.54). Row 1 is 2,000 + 50 = 2,050, stretched
    // to 0.62 to cover the remainder.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].from, 0.50);
    EXPECT_DOUBLE_EQ(rows[0].to, 0.54);
    EXPECT_EQ(rows[0].cell.forecasts, 1100u);
    EXPECT_DOUBLE_EQ(rows[1].from, 0.55);
    EXPECT_DOUBLE_EQ(rows[1].to, 0.62) << "the short remainder joins the row before it";
    EXPECT_EQ(rows[1].cell.forecasts, 2050u);

    // 2,000 forecasts stating 0.55 that came true 1,000 times: (1000 - 1100) / sqrt(495).
    Reliability overconfident;
    for (int i = 0; i < 2000; ++i) {
        // 1,000 hits out of 2,000 against an expected 1,100. The variance is 2000 × 0.55 × 0.45 =
        // 495, so the gap is about −4.49 standard errors.
        overconfident.add(baccarat::Side::Banker, 0.55, i % 2 == 0);
    }
    const auto gap = overconfident.largest_gap(baccarat::Side::Banker);
    ASSERT_TRUE(gap.has_value());
    EXPECT_NEAR(gap->cell.gap_in_standard_errors(), -100.0 / std::sqrt(495.0), 1e-9);
    // A side with no forecasts has no gap at all.
    EXPECT_FALSE(overconfident.largest_gap(baccarat::Side::Player).has_value());

    EXPECT_DOUBLE_EQ(reliability.highest_stated(baccarat::Side::Banker), 0.61);
    EXPECT_DOUBLE_EQ(reliability.highest_stated(baccarat::Side::Player), 0.5001);
    // The single Player forecast at 0.5001 still gets its own row, [0.50, 0.51).
    const auto exact = reliability.rows(baccarat::Side::Player);
    ASSERT_EQ(exact.size(), 1u) << "a side with few forecasts still gets its one row";
    EXPECT_DOUBLE_EQ(exact[0].from, 0.50);
    EXPECT_DOUBLE_EQ(exact[0].to, 0.51);
}

}  // namespace
}  // namespace obrix::table

namespace obrix::table {
namespace {

// What each step says it dealt adds up to the hands and shoes the snapshots show, and the board
// keeps the tally of what was dealt here, not of what it was shown from elsewhere.
TEST(TableTally, StepsSayWhatTheyDealtAndTheBoardAddsItUp) {
    const TableTiming timing{
        .hand_interval = Seconds(0.2), .shoe_break = Seconds(1.5), .start_hands = 12};
    TableProgram program(ShuffleRandom::from_seed(4), timing);
    SnapshotBoard board;
    // Nothing has been published yet, so there is no timestamp.
    EXPECT_FALSE(board.published_at().has_value());
    std::set<std::string> shoes;
    int hands_shown = 0;
    int previous_hands = 0;
    for (int i = 0; i < 250; ++i) {
        // Each step falls into one of three cases: a break, the first step of a new shoe (which
        // may already show many hands), or a later step that adds hands to the shoe it continues.
        const TableStep step = program.advance();
        const int now = step.snapshot->hands;
        if (now == 0) {
            EXPECT_EQ(step.dealt.hands, 0) << "the break deals nothing";
            EXPECT_FALSE(step.dealt.new_shoe);
        } else if (shoes.insert(step.snapshot->shoe_id).second) {
            EXPECT_TRUE(step.dealt.new_shoe);
            EXPECT_EQ(step.dealt.hands, now) << "a new shoe's first step deals all it shows";
            hands_shown += now;
        } else {
            EXPECT_FALSE(step.dealt.new_shoe);
            EXPECT_EQ(step.dealt.hands, now - previous_hands);
            hands_shown += now - previous_hands;
        }
        previous_hands = now;
        // Publishing together with what the step dealt adds to the board's hand and shoe counts.
        board.publish(step.snapshot, step.dealt);
    }
    ASSERT_GE(shoes.size(), 3u) << "several shoes and breaks were dealt";
    EXPECT_EQ(board.shoes_started(), shoes.size());
    EXPECT_EQ(board.hands_dealt(), static_cast<std::uint64_t>(hands_shown));

    const auto before = board.published_at();
    ASSERT_TRUE(before.has_value());
    // A publish without dealt figures leaves the counts alone. It still moves the timestamp, or
    // leaves it unchanged, but never earlier.
    board.publish(empty_snapshot());  // shown from another instance's dealing
    EXPECT_EQ(board.hands_dealt(), static_cast<std::uint64_t>(hands_shown));
    EXPECT_EQ(board.shoes_started(), shoes.size());
    EXPECT_GE(*board.published_at(), *before);
}

}  // namespace
}  // namespace obrix::table
