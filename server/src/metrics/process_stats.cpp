#include "metrics/process_stats.hpp"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace obrix::metrics {
namespace {

std::string read_file(const char* path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Seconds since the epoch at which the machine booted: the base of a process's start time.
// From the clocks, not /proc/stat, which a hardened service (ProcSubset=pid) cannot read.
double boot_time() {
    timespec now{}, since_boot{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    ::clock_gettime(CLOCK_BOOTTIME, &since_boot);
    return static_cast<double>(now.tv_sec - since_boot.tv_sec) +
           static_cast<double>(now.tv_nsec - since_boot.tv_nsec) / 1e9;
}

std::uint64_t count_open_files() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        throw std::runtime_error("cannot read /proc/self/fd");
    }
    std::uint64_t count = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    ::closedir(folder);
    return count > 0 ? count - 1 : 0;  // less the descriptor reading the folder
}

}  // namespace

std::optional<StatLine> parse_stat_line(std::string_view line) {
    // The command name, field 2, is in parentheses and may hold spaces and parentheses itself:
    // the fields after it are counted from its last closing parenthesis.
    const auto close = line.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(close + 1);
    StatLine stat;
    // Field numbers as in proc(5): 3 is the state, right after the name.
    for (int field = 3; field <= 24; ++field) {
        while (!rest.empty() && rest.front() == ' ') {
            rest.remove_prefix(1);
        }
        const auto end = rest.find(' ');
        const std::string_view value = rest.substr(0, end);
        if (value.empty()) {
            return std::nullopt;
        }
        std::uint64_t* target = field == 14   ? &stat.utime_ticks
                                : field == 15 ? &stat.stime_ticks
                                : field == 22 ? &stat.start_ticks
                                : field == 23 ? &stat.virtual_bytes
                                : field == 24 ? &stat.resident_pages
                                              : nullptr;
        if (target != nullptr) {
            const auto parsed = std::from_chars(value.data(), value.data() + value.size(), *target);
            if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) {
                return std::nullopt;
            }
        }
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    return stat;
}

ProcessStats read_process_stats() {
    const auto stat = parse_stat_line(read_file("/proc/self/stat"));
    if (!stat) {
        throw std::runtime_error("cannot parse /proc/self/stat");
    }
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    ProcessStats stats;
    stats.cpu_seconds = static_cast<double>(stat->utime_ticks + stat->stime_ticks) / ticks;
    stats.resident_bytes =
        stat->resident_pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    stats.virtual_bytes = stat->virtual_bytes;
    stats.start_time_seconds = boot_time() + static_cast<double>(stat->start_ticks) / ticks;
    stats.open_files = count_open_files();
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        stats.max_open_files = limit.rlim_cur;
    }
    return stats;
}

void write_process_metrics(Exposition& out, const ProcessStats& stats) {
    out.family("process_cpu_seconds_total", "counter",
               "User and system CPU time spent in seconds.");
    out.sample("process_cpu_seconds_total", {}, stats.cpu_seconds);
    out.family("process_resident_memory_bytes", "gauge", "Resident memory size in bytes.");
    out.sample("process_resident_memory_bytes", {}, stats.resident_bytes);
    out.family("process_virtual_memory_bytes", "gauge", "Virtual memory size in bytes.");
    out.sample("process_virtual_memory_bytes", {}, stats.virtual_bytes);
    out.family("process_open_fds", "gauge", "Number of open file descriptors.");
    out.sample("process_open_fds", {}, stats.open_files);
    out.family("process_max_fds", "gauge", "Maximum number of open file descriptors.");
    out.sample("process_max_fds", {}, stats.max_open_files);
    out.family("process_start_time_seconds", "gauge",
               "Start time of the process since unix epoch in seconds.");
    out.sample("process_start_time_seconds", {}, stats.start_time_seconds);
}

}  // namespace obrix::metrics
