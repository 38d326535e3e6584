// Local date and time with microsecond resolution, written the way the client's records,
// cache and console lines show it: milliseconds always, microseconds only when non-zero.
#pragma once

#include <QString>
#include <chrono>

using LocalClock = std::chrono::system_clock;
using Timestamp = std::chrono::time_point<LocalClock, std::chrono::microseconds>;

inline Timestamp currentTimestamp() {
    return std::chrono::time_point_cast<std::chrono::microseconds>(LocalClock::now());
}

// "2025-03-01T14:05:09.120" (separator 'T') or "2025-03-01 14:05:09.120123" (separator ' ').
QString formatLocalTimestamp(Timestamp time, QChar separator = QLatin1Char('T'));
