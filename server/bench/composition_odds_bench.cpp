// The exact odds of the next hand from the shoe's composition, as the backtest computes them
// before every hand: a full shoe, and the compositions a real shoe passes through as it is dealt.
#include <benchmark/benchmark.h>

#include <vector>

#include "baccarat/composition_odds.hpp"
#include "baccarat/shoe.hpp"
#include "baccarat/shoe_dealer.hpp"

namespace obrix::baccarat {
namespace {

void FullEightDeckShoe(benchmark::State& state) {
    const ValueCounts full = value_counts(ordered_cards(kDecksPerShoe));
    for (auto _ : state) {
        benchmark::DoNotOptimize(composition_odds(full));
    }
}
BENCHMARK(FullEightDeckShoe)->Unit(benchmark::kMicrosecond);

// Every composition met before a hand of ten seeded shoes, from the burn to the cut card.
std::vector<ValueCounts> compositions_of_dealt_shoes() {
    std::vector<ValueCounts> seen;
    auto random = ShuffleRandom::from_seed(11);
    for (int s = 0; s < 10; ++s) {
        ShoeDealer dealer(Shoe::shuffled(random));
        while (!dealer.finished()) {
            seen.push_back(dealer.remaining_values());
            dealer.deal();
        }
    }
    return seen;
}

void OneHandOfADealtShoe(benchmark::State& state) {
    const std::vector<ValueCounts> compositions = compositions_of_dealt_shoes();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(composition_odds(compositions[next]));
        next = (next + 1) % compositions.size();
    }
    state.counters["compositions"] = static_cast<double>(compositions.size());
}
BENCHMARK(OneHandOfADealtShoe)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace obrix::baccarat
