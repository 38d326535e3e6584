/*
 * Runs a seeded offline backtest through table::run_backtest and turns the totals into a
 * fixed-width text report. Every proportion goes through share, which gives the value, its
 * binomial standard error and the 1.96-SE half width. format wraps snprintf for each column,
 * grouped adds thousands commas and padded_name aligns names by display width. The report has
 * three parts in order: outcome shares against the published figures, one line per forecaster, and
 * one reliability table per forecaster.
 */
#include "cli/backtest_command.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "baccarat/shuffle_random.hpp"
#include "cli/flags.hpp"
#include "strategies/forecast.hpp"
#include "strategies/strategy_rules.hpp"

namespace obrix::cli {
namespace {

using baccarat::Side;

// No flag names an environment variable, and run_backtest_command reads them with an environment
// that always answers nothing, so only the command line sets them.
constexpr std::array kBacktestFlags = {
    FlagSpec{"shoes", true, ""},
    FlagSpec{"seed", true, ""},
    FlagSpec{"no-exact-odds", false, ""},
    FlagSpec{"help", false, ""},
};

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Commas go in from the right: 1234567 gets one at 4, then one at 1, giving 1,234,567, and the
    // i > 0 test keeps 123456 from getting a leading comma.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) {
        digits.insert(static_cast<std::size_t>(i), ",");
    }
    return digits;
}

std::string format(const char* pattern, auto... values) {
    char text[160];
    // Output past 159 characters is cut off, and the pattern's conversions must match the argument
    // types.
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
    // This is the binomial standard error sqrt(p(1-p)/n): 45 of 100 gives p 0.45, an SE of about
    // 0.0497 and a half width of about 0.0975. An empty whole gives all zeros instead of dividing
    // by zero.
    const double se = n > 0 ? std::sqrt(p * (1.0 - p) / n) : 0.0;
    return Share{p, 1.96 * se, se};
}

// The 95% interval as printed, kept within 0 and 1 where a small count stretches it.
std::string interval(const Share& s, const char* pattern) {
    return format(pattern, std::max(0.0, s.value - s.half_width),
                  std::min(1.0, s.value + s.half_width));
}

// Hangul takes two terminal columns per syllable; pad names so the columns line up.
std::string padded_name(std::string_view name, std::size_t columns) {
    std::size_t width = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of the form 10xxxxxx continue a UTF-8 character and add nothing. A lead byte of
        // 0xE1 or above counts two columns and any other counts one, so "Banker" is 6 columns and
        // three such three-byte characters are also 6.
        if ((byte & 0xC0) != 0x80) {
            width += byte >= 0xE1 ? 2 : 1;
        }
    }
    // At least one space always follows, even when the name already fills the columns.
    return std::string(name) + std::string(width < columns ? columns - width : 1, ' ');
}

std::string forecast_line(std::string_view name, const table::ForecastTally& tally) {
    const Share hit = share(tally.hits, tally.predictions);
    const double predictions = static_cast<double>(tally.predictions);
    // The columns are the forecast count, the share that favoured Player, the hit rate and its
    // interval, then stated divided by the forecast count as the mean stated probability; zero
    // forecasts print zeros.
    return padded_name(name, 15) +
           format("%-12s %.4f  %.4f    ", grouped(tally.predictions).c_str(),
                  predictions > 0 ? static_cast<double>(tally.favoured_player) / predictions : 0.0,
                  hit.value) +
           interval(hit, "[%.4f, %.4f]") +
           format("  %.4f", predictions > 0 ? tally.stated / predictions : 0.0);
}

std::string reliability_row(const table::ReliabilityRow& row) {
    const table::ReliabilityCell& cell = row.cell;
    const Share hit = share(cell.hits, cell.forecasts);
    // A row shows the bin's stated range, its forecast count, the mean stated probability, the hit
    // rate with its interval, and the signed gap in standard errors.
    return format("[%.2f, %.2f)  %-12s %.4f       %.4f    ", row.from, row.to,
                  grouped(cell.forecasts).c_str(), cell.mean_stated(), hit.value) +
           interval(hit, "[%.4f, %.4f]") + format("  %+.2f", cell.gap_in_standard_errors());
}

std::string largest_gap(const table::Reliability& reliability, Side side) {
    const auto row = reliability.largest_gap(side);
    // An empty result prints the side word followed by "none".
    if (!row) {
        return std::string(baccarat::side_word(side)) + " none";
    }
    return std::string(baccarat::side_word(side)) + format(" %+.2f SE in [%.2f, %.2f)",
                                                           row->cell.gap_in_standard_errors(),
                                                           row->from, row->to);
}

// Every row of both sides, then one line: the largest gap of each side and the most that was
// ever stated for Player.
std::string reliability_table(std::string_view name, const table::Reliability& reliability) {
    std::string table;
    bool first = true;
    // Banker rows come first, and first puts the name on the very first row only, leaving blank
    // columns on the rest.
    for (const Side side : {Side::Banker, Side::Player}) {
        for (const table::ReliabilityRow& row : reliability.rows(side)) {
            table += padded_name(first ? name : "", 15) +
                     format("%-7s ", std::string(baccarat::side_word(side)).c_str()) +
                     reliability_row(row) + "\n";
            first = false;
        }
    }
    table += padded_name("", 15) + "largest gap: " + largest_gap(reliability, Side::Banker) + ", " +
             largest_gap(reliability, Side::Player);
    // highest_stated is printed only when Player has forecasts.
    if (reliability.total(Side::Player).forecasts > 0) {
        table += format("; Player stated at most %.4f", reliability.highest_stated(Side::Player));
    }
    table += "\n\n";
    return table;
}

}  // namespace

std::string format_backtest_report(const table::BacktestTotals& totals, std::uint64_t seed) {
    std::string report;
    // Hands a shoe is guarded, so zero shoes prints 0.0.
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
        // z is the distance from the published share in standard errors: a share of 0.4600 with an
        // SE of 0.0005 against 0.458597 gives +2.81, within 3 SE. A zero SE, as with no hands,
        // gives z 0.
        const double z =
            s.standard_error > 0 ? (s.value - outcome.published) / s.standard_error : 0;
        // This interval is printed without the clamp that interval() applies.
        report += format("%-8s %.6f  [%.6f, %.6f]  %.6f   %+5.2f  %s\n", outcome.name, s.value,
                         s.value - s.half_width, s.value + s.half_width, outcome.published, z,
                         std::fabs(z) <= 3.0 ? "yes" : "NO");
    }

    // Ties are left out of the denominator, so the Banker and Player shares of decided hands add
    // to 1 whenever any hand was decided.
    const std::uint64_t decided = totals.banker + totals.player;
    const Share banker_of_decided = share(totals.banker, decided);
    report += "\nBanker won " + format("%.4f", banker_of_decided.value) +
              " of the decided hands (ties are pushes); long-run share " +
              format("%.4f", strategies::kBankerWinShare) + ".\n\n";

    report +=
        "forecaster     forecasts    Player  hit rate  95% interval      stated  | "
        "rule picks   hit rate  against rule\n";
    for (std::size_t i = 0; i < strategies::kStrategyCount; ++i) {
        const table::StrategyTally& tally = totals.strategies[i];
        const Share rule = share(tally.rule_hits, tally.rule_picks);
        // Strategies are reported in kStrategies order, using the same index into
        // totals.strategies.
        report += forecast_line(strategies::kStrategies[i].name, tally.shown) +
                  format("  | %-12s %.4f    %s\n", grouped(tally.rule_picks).c_str(), rule.value,
                         grouped(tally.against_rule).c_str());
    }
    report += forecast_line("always Banker", totals.always_banker) + "  |\n";
    // The exact-odds line appears only when that tally has forecasts, so an empty tally is not
    // printed as zeros.
    if (totals.exact_odds.predictions > 0) {
        report += forecast_line("exact odds", totals.exact_odds) + "  |\n";
    }
    report +=
        "\nPlayer: the share of forecasts that favoured Player. hit rate: how often the favoured\n"
        "side (the side the client shows) won. stated: the mean probability given to that side.\n"
        "rule picks, hit rate: the bare rule on the hands it named a side for; against rule: maps\n"
        "that favoured the other side (there must be none). exact odds: the side the cards left\n"
        "in the shoe favour, at its exact chance among decided hands, the most any forecast can\n"
        "know here. Every hand is dealt from the shoe alone: no strategy changes the odds of the\n"
        "next hand.\n\n";

    report +=
        "Reliability: forecasts grouped by the probability they stated for the side they\n"
        "favoured, in bins of 0.01 joined until each holds " +
        grouped(table::Reliability::kMinForecastsPerRow) +
        " forecasts; gap: hits less\nthe stated probabilities, in standard errors.\n\n";
    report +=
        "forecaster     side    stated        forecasts    mean stated  hit rate  "
        "95% interval      gap (SE)\n";
    for (std::size_t i = 0; i < strategies::kStrategyCount; ++i) {
        report += reliability_table(strategies::kStrategies[i].name,
                                    totals.strategies[i].shown.reliability);
    }
    report += reliability_table("always Banker", totals.always_banker.reliability);
    if (totals.exact_odds.predictions > 0) {
        report += reliability_table("exact odds", totals.exact_odds.reliability);
    }
    return report;
}

int run_backtest_command(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const ParsedFlags flags = ParsedFlags::parse(args, kBacktestFlags);
    if (flags.has("help")) {
        out << backtest_usage();
        return 0;
    }
    // Any positional argument is refused, and the message names the first one.
    if (!flags.positional().empty()) {
        throw UsageError("backtest takes no argument \"" + flags.positional().front() + "\"");
    }
    const Environment none = [](const std::string&) { return std::optional<std::string>(); };
    const auto shoes_text = flags.setting("shoes", none);
    const auto seed_text = flags.setting("seed", none);
    // --shoes must lie between 1 and 100,000,000 and defaults to 10,000; --seed takes any 64-bit
    // value and defaults to 1.
    const std::uint64_t shoes =
        shoes_text ? parse_unsigned(*shoes_text, "--shoes", 1, 100'000'000) : 10'000;
    const std::uint64_t seed = seed_text ? parse_unsigned(*seed_text, "--seed", 0, UINT64_MAX) : 1;

    table::BacktestOptions options;
    options.exact_odds = !flags.has("no-exact-odds");
    // A long run says how far it got, a line for every tenth, on the error stream.
    if (shoes >= 10) {
        options.progress = [&err, shoes](std::uint64_t done) {
            if (done % (shoes / 10) == 0 && done < shoes) {
                err << "obrix-server backtest: " << grouped(done) << " of " << grouped(shoes)
                    << " shoes dealt\n"
                    << std::flush;
            }
        };
    }
    // The same seed deals the same shoes, so a report can be reproduced exactly.
    auto random = baccarat::ShuffleRandom::from_seed(seed);
    const table::BacktestTotals totals = table::run_backtest(shoes, random, options);
    out << format_backtest_report(totals, seed);
    return 0;
}

std::string backtest_usage() {
    return R"(usage: obrix-server backtest [--shoes N] [--seed S] [--no-exact-odds]

Deals N shoes (default 10000) from seed S (default 1) and prints the Player, Banker and Tie
shares next to the published eight-deck values; each strategy's hit rate with a 95% interval
beside always backing Banker and the exact odds of the cards left in the shoe; and a
reliability table: how often each stated probability came true.

  --no-exact-odds   leave out the exact odds, which take most of the time (about 50
                    microseconds a hand)
)";
}

}  // namespace obrix::cli
