// One poll's own work at the holder's cap of 600 marks, without the network: reading the
// marks answer, deciding whether it changed, building the results and encoding the cache.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "models/baccarat_result.h"
#include "models/svg_data.h"
#include "providers/change_detection.h"
#include "providers/result_cache.h"

namespace {

// Mark i gets DataY i+1 and letter P when i%3==0, T when i%7==0, otherwise B. For example, i=7
// gives T and i=21 gives P. The last mark is forced to lastLetter, and Type is derived from that
// letter.
QString marksAnswer(int count, const char* lastLetter) {
    nlohmann::ordered_json marks = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        const char* letter = last ? lastLetter : (i % 3 == 0 ? "P" : (i % 7 == 0 ? "T" : "B"));
        const char* word = *letter == 'P' ? "Player" : (*letter == 'T' ? "Tie" : "Banker");
        marks.push_back({{"DataX", "8f3a21c0"},
                         {"DataY", std::to_string(i + 1)},
                         {"Type", word},
                         {"Text", letter}});
    }
    return QString::fromStdString(marks.dump());
}

void ChangedPoll600(benchmark::State& state) {
    // previous ends in B and body ends in P, so the two answers differ only in mark 600. That one
    // difference makes describeChange report a change.
    const QList<SVGData> previous = parseMarks(marksAnswer(600, "B"));
    const QString body = marksAnswer(600, "P");  // the newest hand differs
    for (auto _ : state) {
        const QList<SVGData> marks = parseMarks(body);
        const QStringList change = describeChange(previous, marks);
        const QList<BaccaratResult> results = BaccaratResult::fromMarks(marks);
        const QString cache = encodeResultsCache(results);
        benchmark::DoNotOptimize(change);
        benchmark::DoNotOptimize(cache);
    }
}
BENCHMARK(ChangedPoll600)->Unit(benchmark::kMicrosecond);

// The results are built once, outside the loop, because an unchanged poll reuses them. Each
// iteration times parsing, comparing and encoding.
void UnchangedPoll600(benchmark::State& state) {
    const QString body = marksAnswer(600, "B");
    const QList<SVGData> previous = parseMarks(body);
    const QList<BaccaratResult> results = BaccaratResult::fromMarks(previous);
    for (auto _ : state) {
        const QList<SVGData> marks = parseMarks(body);
        const QStringList change = describeChange(previous, marks);
        // An unchanged poll still saves the cache.
        const QString cache = encodeResultsCache(results);
        benchmark::DoNotOptimize(change);
        benchmark::DoNotOptimize(cache);
    }
}
BENCHMARK(UnchangedPoll600)->Unit(benchmark::kMicrosecond);

// Parsing alone, for comparison with the share it takes in the two full polls.
void ParseOnly600(benchmark::State& state) {
    const QString body = marksAnswer(600, "B");
    for (auto _ : state) {
        benchmark::DoNotOptimize(parseMarks(body));
    }
}
BENCHMARK(ParseOnly600)->Unit(benchmark::kMicrosecond);

}  // namespace
