#include "cli/backtest_command.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "baccarat/shuffle_random.hpp"
#include "cli/flags.hpp"
#include "strategies/forecast.hpp"
#include "strategies/strategy_rules.hpp"

namespace obrix::cli {
namespace {

constexpr std::array kBacktestFlags = {
    FlagSpec{"shoes", true, ""},
    FlagSpec{"seed", true, ""},
    FlagSpec{"help", false, ""},
};

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

struct Share {
    double value;
    double half_width;  // of the 95% interval
    double standard_error;
};

Share share(std::uint64_t part, std::uint64_t whole) {
    const double n = static_cast<double>(whole);
    const double p = n > 0 ? static_cast<double>(part) / n : 0.0;
    const double se = n > 0 ? std::sqrt(p * (1.0 - p) / n) : 0.0;
    return Share{p, 1.96 * se, se};
}

// Hangul takes two terminal columns per syllable; pad names so the columns line up.
std::string padded_name(std::string_view name, std::size_t columns) {
    std::size_t width = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            width += byte >= 0xE1 ? 2 : 1;
        }
    }
    return std::string(name) + std::string(width < columns ? columns - width : 1, ' ');
}

}  // namespace

std::string format_backtest_report(const table::BacktestTotals& totals, std::uint64_t seed) {
    std::string report;
    report +=
        "obrix-server backtest: " + grouped(totals.shoes) + " shoes, seed " + std::to_string(seed) +
        ", " + grouped(totals.hands) + " hands (" +
        format("%.1f", totals.shoes ? static_cast<double>(totals.hands) / totals.shoes : 0.0) +
        " a shoe)\n\n";

    report += "outcome  share     95% interval          published  z      within 3 SE\n";
    const struct {
        const char* name;
        std::uint64_t count;
        double published;
    } outcomes[] = {{"Banker", totals.banker, kPublishedBanker},
                    {"Player", totals.player, kPublishedPlayer},
                    {"Tie", totals.tie, kPublishedTie}};
    for (const auto& outcome : outcomes) {
        const Share s = share(outcome.count, totals.hands);
        const double z =
            s.standard_error > 0 ? (s.value - outcome.published) / s.standard_error : 0;
        report += format("%-8s %.6f  [%.6f, %.6f]  %.6f   %+5.2f  %s\n", outcome.name, s.value,
                         s.value - s.half_width, s.value + s.half_width, outcome.published, z,
                         std::fabs(z) <= 3.0 ? "yes" : "NO");
    }

    const std::uint64_t decided = totals.banker + totals.player;
    const Share banker_of_decided = share(totals.banker, decided);
    report += "\nBanker won " + format("%.4f", banker_of_decided.value) +
              " of the decided hands (ties are pushes); long-run share " +
              format("%.4f", strategies::kBankerWinShare) + ".\n\n";

    report +=
        "strategy    forecasts    Player  hit rate  95% interval      stated  | rule's own side: "
        "picks      hit rate  95% interval\n";
    for (std::size_t i = 0; i < strategies::kStrategyCount; ++i) {
        const table::StrategyTally& tally = totals.strategies[i];
        const Share hit = share(tally.hits, tally.predictions);
        const Share rule = share(tally.rule_hits, tally.rule_picks);
        const double stated =
            tally.predictions ? tally.stated / static_cast<double>(tally.predictions) : 0.0;
        report += padded_name(strategies::kStrategies[i].name, 12) +
                  format(
                      "%-12s %.3f   %.4f    [%.4f, %.4f]  %.4f  |                  %-12s %.4f    "
                      "[%.4f, %.4f]\n",
                      grouped(tally.predictions).c_str(),
                      tally.predictions ? static_cast<double>(tally.favoured_player) /
                                              static_cast<double>(tally.predictions)
                                        : 0.0,
                      hit.value, hit.value - hit.half_width, hit.value + hit.half_width, stated,
                      grouped(tally.rule_picks).c_str(), rule.value, rule.value - rule.half_width,
                      rule.value + rule.half_width);
    }
    report +=
        "\nPlayer: the share of forecasts whose map favoured Player. hit rate: how often the side\n"
        "a forecast favoured (the side the client shows) won. stated: the mean probability the\n"
        "forecasts gave that side. rule's own side: the bare rule, before its record in the shoe\n"
        "is weighed. Every hand is dealt from the shoe alone: no strategy changes the odds of the\n"
        "next hand.\n";
    return report;
}

int run_backtest_command(std::span<const std::string> args, std::ostream& out) {
    const ParsedFlags flags = ParsedFlags::parse(args, kBacktestFlags);
    if (flags.has("help")) {
        out << backtest_usage();
        return 0;
    }
    if (!flags.positional().empty()) {
        throw UsageError("backtest takes no argument \"" + flags.positional().front() + "\"");
    }
    const Environment none = [](const std::string&) { return std::optional<std::string>(); };
    const auto shoes_text = flags.setting("shoes", none);
    const auto seed_text = flags.setting("seed", none);
    const std::uint64_t shoes =
        shoes_text ? parse_unsigned(*shoes_text, "--shoes", 1, 100'000'000) : 10'000;
    const std::uint64_t seed = seed_text ? parse_unsigned(*seed_text, "--seed", 0, UINT64_MAX) : 1;

    auto random = baccarat::ShuffleRandom::from_seed(seed);
    const table::BacktestTotals totals = table::run_backtest(shoes, random);
    out << format_backtest_report(totals, seed);
    return 0;
}

std::string backtest_usage() {
    return R"(usage: obrix-server backtest [--shoes N] [--seed S]

Deals N shoes (default 10000) from seed S (default 1) and prints the Player, Banker and Tie
shares next to the published eight-deck values, and each strategy's hit rate with a 95% interval.
)";
}

}  // namespace obrix::cli
