// Account expiry dates as the operator writes them: a calendar day in UTC, good through the end
// of that day, or "never". And the UTC time stamps `user list` prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace obrix::cli {

// "2025-12-31" gives the Unix time of 2026-01-01T00:00:00Z, the first moment it no longer
// works; "never" gives none. Throws UsageError for anything else.
std::optional<std::int64_t> parse_expiry(std::string_view text);

// "2025-12-31 23:59:59Z"
std::string format_utc(std::int64_t unix_seconds);

}  // namespace obrix::cli
