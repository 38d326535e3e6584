/*
 * Converts operator-written expiry dates to Unix seconds, and Unix seconds back to readable UTC
 * text. parse_expiry checks the exact YYYY-MM-DD shape, validates the calendar date, and returns
 * the start of the following day, so an account works through the whole named day.
 */
#include "cli/dates.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>

#include "cli/flags.hpp"

namespace obrix::cli {
namespace {

// Succeeds only if every character belongs to the number; "1a" or an empty field fails.
bool read_number(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<std::int64_t> parse_expiry(std::string_view text) {
    if (text == "never") {
        return std::nullopt;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                        read_number(text.substr(0, 4), year) &&
                        read_number(text.substr(5, 2), month) &&
                        read_number(text.substr(8, 2), day);
    // Built even when the shape check failed; in that case !shaped rejects it below, whatever the
    // fields hold.
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // "2025-02-30" fails ok(). Years before 1970 are refused, so the result is never negative.
    if (!shaped || !date.ok() || year < 1970) {
        throw UsageError("an expiry is a date like 2025-12-31 (UTC) or \"never\", not \"" +
                         std::string(text) + "\"");
    }
    // "2025-12-31" becomes 2026-01-01, which is 20454 days, or 1767225600 seconds, after the
    // epoch.
    const auto next_day = std::chrono::sys_days(date) + std::chrono::days(1);
    return std::chrono::duration_cast<std::chrono::seconds>(next_day.time_since_epoch()).count();
}

std::string format_utc(std::int64_t unix_seconds) {
    const std::chrono::sys_seconds time{std::chrono::seconds(unix_seconds)};
    // Flooring, rather than truncating, keeps the time of day in 0..86399 even before the epoch;
    // 1767225599 prints as "2025-12-31 23:59:59Z".
    const auto day = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss clock(time - day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                  static_cast<long>(clock.minutes().count()),
                  static_cast<long>(clock.seconds().count()));
    return text;
}

}  // namespace obrix::cli
