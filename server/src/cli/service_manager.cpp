#include "cli/service_manager.hpp"

#include <systemd/sd-daemon.h>

#include <cstdint>
#include <string>

namespace obrix::cli::service_manager {
namespace {

void notify(const std::string& state) {
    // Without NOTIFY_SOCKET sd_notify returns 0 and sends nothing; a failure to send is not
    // worth stopping for (systemd would then time out the start or the watchdog, and say so).
    ::sd_notify(0, state.c_str());
}

std::string status_line(std::string_view status) {
    std::string line(status);
    for (char& c : line) {
        if (c == '\n') {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

void ready(std::string_view status) {
    notify("READY=1\nSTATUS=" + status_line(status));
}

void stopping(std::string_view status) {
    notify("STOPPING=1\nSTATUS=" + status_line(status));
}

void alive() {
    notify("WATCHDOG=1");
}

std::optional<std::chrono::microseconds> watchdog_interval() {
    std::uint64_t usec = 0;
    if (::sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        return std::chrono::microseconds(usec);
    }
    return std::nullopt;
}

}  // namespace obrix::cli::service_manager
