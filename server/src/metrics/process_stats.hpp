// What the kernel says about this process: processor time, memory, open files and when it
// started, read from /proc/self, under the standard process_* names every exporter uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "metrics/exposition.hpp"

namespace obrix::metrics {

struct ProcessStats {
    double cpu_seconds = 0;  // user and system
    std::uint64_t resident_bytes = 0;
    std::uint64_t virtual_bytes = 0;
    std::uint64_t open_files = 0;
    std::uint64_t max_open_files = 0;
    double start_time_seconds = 0;  // since the Unix epoch
};

// The fields of a /proc/PID/stat line this needs; none when the line does not parse.
struct StatLine {
    std::uint64_t utime_ticks = 0, stime_ticks = 0, start_ticks = 0;
    std::uint64_t virtual_bytes = 0, resident_pages = 0;
};
std::optional<StatLine> parse_stat_line(std::string_view line);

// Throws std::runtime_error when /proc cannot be read.
ProcessStats read_process_stats();

void write_process_metrics(Exposition& out, const ProcessStats& stats);

}  // namespace obrix::metrics
