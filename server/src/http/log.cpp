/*
 * Writes each event to standard error as one line made of a UTC time stamp, the level word and the
 * message; log_info and log_warning differ only in that word.
 */
#include "http/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace obrix::http {
namespace {

void write_line(std::string_view level, std::string_view message) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);

    std::string line;
    line.reserve(message.size() + 48);
    line += stamp;
    line += ' ';
    line += level;
    line += ' ';
    line += message;
    line += '\n';
    // The whole line is built before locking, so one fwrite under the mutex keeps lines from
    // concurrent threads whole.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void log_info(std::string_view message) {
    write_line("info", message);
}
void log_warning(std::string_view message) {
    write_line("warning", message);
}

}  // namespace obrix::http
