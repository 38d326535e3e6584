// The table: wire form of marks and forecasts, the bodies of a shoe as it is dealt, the
// sequence of shoes and breaks, and the thread that runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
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

TEST(WireJson, MarkHasFourStringMembersInOrder) {
    EXPECT_EQ(render_mark("0a1b2c3d", 7, Outcome::Tie),
              R"({"DataX":"0a1b2c3d","DataY":"7","Type":"Tie","Text":"T"})");
    EXPECT_EQ(render_mark("ff", 12, Outcome::Banker),
              R"({"DataX":"ff","DataY":"12","Type":"Banker","Text":"B"})");
}

TEST(WireJson, ForecastAndHistoryEntry) {
    const strategies::Forecast forecast{
        .player = 0.5443, .banker = 0.4557, .pick = baccarat::Side::Player};
    EXPECT_EQ(render_next_forecast("패턴법", forecast),
              R"({"strategy":"패턴법","probabilities":{"Player":0.5443,"Banker":0.4557}})");
    const strategies::HistoryEntry entry{.strategy = 4,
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
    ShoeSession session("5eed0001", baccarat::Shoe::shuffled(random));
    std::vector<std::string> outcomes;
    std::vector<ordered_json> earlier_history;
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
    ASSERT_GT(outcomes.size(), 40u);

    const auto snapshot = session.snapshot();
    EXPECT_EQ(snapshot->hands, static_cast<int>(outcomes.size()));
    const auto marks = ordered_json::parse(snapshot->marks_body);
    ASSERT_EQ(marks.size(), outcomes.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto& mark = marks[i];
        ASSERT_EQ(mark.size(), 4u);
        EXPECT_EQ(mark["DataX"], "5eed0001");
        EXPECT_EQ(mark["DataY"], std::to_string(i + 1));
        EXPECT_EQ(mark["Type"], outcomes[i]);
        EXPECT_EQ(mark["Text"], outcomes[i].substr(0, 1));
    }

    const auto body = ordered_json::parse(snapshot->predictions_body);
    const auto& next = body["nextPredictions"];
    ASSERT_EQ(next.size(), strategies::kStrategyCount);
    for (std::size_t i = 0; i < next.size(); ++i) {
        EXPECT_EQ(next[i]["strategy"], std::string(strategies::kStrategies[i].name));
        const auto& map = next[i]["probabilities"];
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map.begin().key(), "Player");
        EXPECT_DOUBLE_EQ(map["Player"].get<double>() + map["Banker"].get<double>(), 1.0);
    }

    std::size_t decided = 0;
    for (const auto& outcome : outcomes) {
        decided += outcome == "Tie" ? 0 : 1;
    }
    const auto& history = body["history"];
    ASSERT_EQ(history.size(), decided * strategies::kStrategyCount);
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
    const TableTiming timing{
        .hand_interval = Seconds(0.2), .shoe_break = Seconds(1.5), .start_hands = 12};
    TableProgram program(ShuffleRandom::from_seed(9), timing);

    TableStep step = program.advance();
    EXPECT_EQ(step.snapshot->hands, 12) << "the table opens with a shoe in progress";
    EXPECT_EQ(step.wait, Seconds(0.2));
    const std::string first_shoe = step.snapshot->shoe_id;
    EXPECT_EQ(first_shoe.size(), 8u);

    int hands = step.snapshot->hands;
    for (;;) {
        step = program.advance();
        if (step.snapshot->hands == 0) {
            break;
        }
        EXPECT_EQ(step.snapshot->hands, ++hands);
        EXPECT_EQ(step.snapshot->shoe_id, first_shoe);
        EXPECT_EQ(step.wait, Seconds(0.2));
    }
    EXPECT_EQ(step.snapshot->marks_body, "[]");
    EXPECT_EQ(step.snapshot->predictions_body, R"({"nextPredictions":[],"history":[]})");
    EXPECT_EQ(step.wait, Seconds(1.5));

    step = program.advance();
    EXPECT_EQ(step.snapshot->hands, 1) << "later shoes start from their first hand";
    EXPECT_NE(step.snapshot->shoe_id, first_shoe);
    EXPECT_EQ(step.snapshot->shoe_id.find('_'), std::string::npos);
}

TEST(TableProgram, SameSeedDealsTheSameTable) {
    const TableTiming timing{};
    TableProgram a(ShuffleRandom::from_seed(77), timing);
    TableProgram b(ShuffleRandom::from_seed(77), timing);
    for (int i = 0; i < 100; ++i) {
        const auto step_a = a.advance();
        const auto step_b = b.advance();
        ASSERT_EQ(step_a.snapshot->marks_body, step_b.snapshot->marks_body);
        ASSERT_EQ(step_a.snapshot->predictions_body, step_b.snapshot->predictions_body);
    }
}

TEST(LiveTable, DealsOnItsOwnThreadUntilStopped) {
    SnapshotBoard board;
    const TableTiming timing{
        .hand_interval = Seconds(0.001), .shoe_break = Seconds(0.001), .start_hands = 1};
    LiveTable table(TableProgram(ShuffleRandom::from_seed(1), timing), board);
    table.start();
    EXPECT_GE(board.current()->hands, 1) << "the first hand is on the board when start returns";

    // Wait, with a generous cap, until the table has moved on to another shoe.
    std::set<std::string> shoes;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shoes.size() < 3 && std::chrono::steady_clock::now() < give_up) {
        const auto snapshot = board.current();
        if (!snapshot->shoe_id.empty()) {
            shoes.insert(snapshot->shoe_id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    table.stop();
    EXPECT_GE(shoes.size(), 2u);
    const auto after_stop = board.current();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(board.current(), after_stop) << "nothing is published after stop";
}

TEST(SnapshotBoard, ASharedBodyOutlivesItsSnapshotOnTheBoard) {
    SnapshotBoard board;
    EXPECT_EQ(board.current()->marks_body, "[]");
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->marks_body = "[1]";
    board.publish(snapshot);
    snapshot.reset();
    const auto body = share_body(board.current(), &Snapshot::marks_body);
    board.publish(empty_snapshot());
    EXPECT_EQ(*body, "[1]");
}

TEST(Backtest, TalliesAddUpAndRepeatWithTheSeed) {
    auto random = ShuffleRandom::from_seed(2024);
    const BacktestTotals totals = run_backtest(50, random);
    EXPECT_EQ(totals.shoes, 50u);
    EXPECT_EQ(totals.player + totals.banker + totals.tie, totals.hands);
    for (const StrategyTally& tally : totals.strategies) {
        EXPECT_EQ(tally.predictions, totals.player + totals.banker);
        EXPECT_LE(tally.hits, tally.predictions);
        EXPECT_GT(tally.stated / static_cast<double>(tally.predictions), 0.5 - 1e-9);
    }
    auto again = ShuffleRandom::from_seed(2024);
    const BacktestTotals repeat = run_backtest(50, again);
    EXPECT_EQ(repeat.hands, totals.hands);
    EXPECT_EQ(repeat.banker, totals.banker);
    EXPECT_EQ(repeat.strategies[3].hits, totals.strategies[3].hits);
}

}  // namespace
}  // namespace obrix::table
