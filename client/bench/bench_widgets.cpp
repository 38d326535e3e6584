// What the Big Road board, the roads card and the charts panel compute on every holder
// notification, at the holder's cap of 600 results: the grid, the bead plate, the three derived
// roads with the preview, the streak series and the moving win rate.
#include <benchmark/benchmark.h>

#include <random>

#include "roads/scoreboard.h"
#include "widgets/big_road_grid.h"
#include "widgets/chart_data.h"

namespace {

constexpr int kCap = 600;

// A fixed shoe with the odds of the game: Banker 45.9 %, Player 44.6 %, Tie 9.5 %.
const QList<BaccaratResult>& fullShoe() {
    static const QList<BaccaratResult> results = [] {
        std::mt19937 random(20250101);
        std::discrete_distribution<int> outcome({446, 459, 95});
        const QString names[] = {QStringLiteral("Player"), QStringLiteral("Banker"),
                                 QStringLiteral("Tie")};
        QList<BaccaratResult> shoe;
        for (int i = 0; i < kCap; ++i) {
            shoe.append({names[outcome(random)], QStringLiteral("bench"), QString::number(i + 1)});
        }
        return shoe;
    }();
    return results;
}

void BigRoadGrid600(benchmark::State& state) {
    for (auto _ : state) {
        BigRoadGrid grid = big_road::_buildBigRoadGrid(fullShoe());
        benchmark::DoNotOptimize(grid);
    }
}
BENCHMARK(BigRoadGrid600)->Unit(benchmark::kMicrosecond);

// Everything the roads card shows: runs, bead plate, the three derived roads laid out on their
// grids, and the two preview lines.
void AllRoadsAndPreview600(benchmark::State& state) {
    for (auto _ : state) {
        roads::Scoreboard board = roads::buildScoreboard(fullShoe());
        benchmark::DoNotOptimize(board);
    }
}
BENCHMARK(AllRoadsAndPreview600)->Unit(benchmark::kMicrosecond);

void BigRoadScrollTarget600(benchmark::State& state) {
    for (auto _ : state) {
        const int columns = big_road::usedColumnCount(big_road::_buildBigRoadGrid(fullShoe()));
        benchmark::DoNotOptimize(big_road::scrollTargetForLatest(columns, 16, 1280));
    }
}
BENCHMARK(BigRoadScrollTarget600)->Unit(benchmark::kMicrosecond);

void StreakComparison600(benchmark::State& state) {
    for (auto _ : state) {
        auto series = chart_data::_prepareStreakComparisonData(fullShoe());
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(StreakComparison600)->Unit(benchmark::kMicrosecond);

void GameFlow600(benchmark::State& state) {
    for (auto _ : state) {
        auto series = chart_data::_prepareGameFlowData(fullShoe());
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(GameFlow600)->Unit(benchmark::kMicrosecond);

// One rebuild's worth: the board's grid and both charts' data.
void BoardAndChartsData600(benchmark::State& state) {
    for (auto _ : state) {
        BigRoadGrid grid = big_road::_buildBigRoadGrid(fullShoe());
        auto streaks = chart_data::_prepareStreakComparisonData(fullShoe());
        auto flow = chart_data::_prepareGameFlowData(fullShoe());
        benchmark::DoNotOptimize(grid);
        benchmark::DoNotOptimize(streaks);
        benchmark::DoNotOptimize(flow);
    }
}
BENCHMARK(BoardAndChartsData600)->Unit(benchmark::kMicrosecond);

}  // namespace
