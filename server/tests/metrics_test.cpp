// The metrics page's building blocks: numbers and label values as Prometheus' text format
// writes them, histograms with cumulative buckets, and the kernel's stat line read right
// whatever the command name holds.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "metrics/exposition.hpp"
#include "metrics/instruments.hpp"
#include "metrics/process_stats.hpp"

namespace obrix::metrics {
namespace {

using namespace std::chrono_literals;

// The cases pin the format: whole numbers carry no decimal point, very large and very small values
// switch to exponent form with a signed two-digit exponent, and infinities and NaN take the
// format's own spellings.
TEST(MetricsExposition, NumbersAsTheFormatWritesThem) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {0.0005, "0.0005"},
        {2.5, "2.5"},
        {1e21, "1e+21"},
        {0.00001, "1e-05"},
        {-3.5, "-3.5"},
        {123456789.125, "123456789.125"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_number(c.value), c.text) << c.text;
    }
}

// HELP text escapes only backslash and newline, while label values also escape the double quote.
// Labels print in the order given, comma-separated, and an empty label set prints no braces at
// all.
TEST(MetricsExposition, FamiliesLabelsAndEscapes) {
    Exposition out;
    out.family("obrix_things_total", "counter", "Things, with a \\ and a\nnew line.");
    out.sample("obrix_things_total", {}, std::uint64_t{3});
    out.sample("obrix_things_total", {{"route", "/a\"b\\c\nd"}, {"status", "2xx"}}, 0.5);
    EXPECT_EQ(out.text(),
              "# HELP obrix_things_total Things, with a \\\\ and a\\nnew line.\n"
              "# TYPE obrix_things_total counter\n"
              "obrix_things_total 3\n"
              "obrix_things_total{route=\"/a\\\"b\\\\c\\nd\",status=\"2xx\"} 0.5\n");
}

// Cumulative counts traced: 100us, 500us and the negative value clamped to zero all fall at or
// under 0.0005, giving 3. The 3ms value joins at 0.005, giving 4. The 20s value appears only under
// +Inf, giving 5, which the count line repeats. The sum is 0.0001 + 0.0005 + 0.003 + 20 = 20.0036,
// with the clamped value adding nothing.
TEST(MetricsExposition, AHistogramsBucketsAreCumulativeAndItsCountIsTheLast) {
    LatencyHistogram histogram;
    histogram.observe(100us);  // first bucket, le 0.0005
    histogram.observe(500us);  // on the bound: still the first
    histogram.observe(3ms);    // le 0.005
    histogram.observe(20s);    // beyond every bound
    histogram.observe(-5ms);   // a clock that went back counts as no time
    Exposition out;
    // The given labels come first and the bucket's le label is appended after them.
    out.histogram("obrix_took_seconds", {{"route", "/x"}}, histogram.read());
    const std::string& text = out.text();
    const auto has = [&](const std::string& line) {
        return text.find(line + "\n") != std::string::npos;
    };
    EXPECT_TRUE(has("obrix_took_seconds_bucket{route=\"/x\",le=\"0.0005\"} 3")) << text;
    EXPECT_TRUE(has("obrix_took_seconds_bucket{route=\"/x\",le=\"0.0025\"} 3")) << text;
    EXPECT_TRUE(has("obrix_took_seconds_bucket{route=\"/x\",le=\"0.005\"} 4")) << text;
    EXPECT_TRUE(has("obrix_took_seconds_bucket{route=\"/x\",le=\"10\"} 4")) << text;
    EXPECT_TRUE(has("obrix_took_seconds_bucket{route=\"/x\",le=\"+Inf\"} 5")) << text;
    EXPECT_TRUE(has("obrix_took_seconds_sum{route=\"/x\"} 20.0036")) << text;
    EXPECT_TRUE(has("obrix_took_seconds_count{route=\"/x\"} 5")) << text;
}

// Adding the raw bucket entries gives exactly the three observations, so a Reading holds
// per-bucket counts and only the exposition makes them cumulative. The nanosecond sum is 1ms + 1ms
// + 1s = 1,002,000,000.
TEST(MetricsInstruments, ReadingsAddUp) {
    LatencyHistogram a, b;
    a.observe(1ms);
    b.observe(1ms);
    b.observe(1s);
    LatencyHistogram::Reading sum = a.read();
    sum += b.read();
    std::uint64_t count = 0;
    for (const auto bucket : sum.buckets) {
        count += bucket;
    }
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(sum.sum_nanoseconds, 1'002'000'000u);
}

// Fields are counted from the last closing parenthesis, with the state letter as field 3. In the
// tail that puts 1234 at 14, 567 at 15, 98765 at 22, 215678976 at 23 and 2048 at 24. Names such as
// "(a b) c)" show that splitting at the first ')' or at spaces would shift every field.
TEST(ProcessStats, TheStatLineIsReadPastACommandNameWithSpacesAndParentheses) {
    // Fields 14, 15 (user and system ticks), 22 (start), 23 (virtual bytes), 24 (resident
    // pages) of a real line, behind an awkward name.
    const std::string tail =
        " S 1 2 3 0 -1 4194560 100 0 0 0 1234 567 0 0 20 0 4 0 98765 215678976 2048 "
        "18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 17 1 0 0 0 0 0";
    for (const std::string name : {"(obrix-server)", "(a b) c)", "()", "((x) (y))"}) {
        const auto stat = parse_stat_line("4242 " + name + tail);
        ASSERT_TRUE(stat.has_value()) << name;
        EXPECT_EQ(stat->utime_ticks, 1234u) << name;
        EXPECT_EQ(stat->stime_ticks, 567u);
        EXPECT_EQ(stat->start_ticks, 98765u);
        EXPECT_EQ(stat->virtual_bytes, 215678976u);
        EXPECT_EQ(stat->resident_pages, 2048u);
    }
    // Each of the three malformed lines yields no value rather than a partly filled result.
    EXPECT_FALSE(parse_stat_line("4242 obrix-server S 1 2").has_value()) << "no parenthesis";
    EXPECT_FALSE(parse_stat_line("4242 (x) S 1 2 3").has_value()) << "cut short";
    EXPECT_FALSE(parse_stat_line("4242 (x)" + std::string(" S 1 2 3 0 -1 4194560 100 0 0 0 12x4") +
                                 " 567 0 0 20 0 4 0 98765 215678976 2048")
                     .has_value())
        << "not a number";
}

// This reads the running test process itself. The one-second slack allows the start time to land
// just after the wall clock reading.
TEST(ProcessStats, ThisProcessAsTheKernelSeesIt) {
    const ProcessStats stats = read_process_stats();
    EXPECT_GT(stats.resident_bytes, 1024u * 1024u);
    EXPECT_GE(stats.open_files, 3u) << "standard input, output and error at least";
    EXPECT_GE(stats.max_open_files, stats.open_files);
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LE(stats.start_time_seconds, now + 1);
    EXPECT_GT(stats.start_time_seconds, now - 3600) << "started within the hour";
}

}  // namespace
}  // namespace obrix::metrics
