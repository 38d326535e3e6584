// Tells systemd how the server is doing (sd_notify): ready once it serves, stopping on its way
// down, and alive on every watchdog beat. Outside a Type=notify service each call does nothing.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace obrix::cli::service_manager {

// READY=1 with a one-line status.
void ready(std::string_view status);
// STOPPING=1 with a one-line status.
void stopping(std::string_view status);
// WATCHDOG=1.
void alive();
// How often systemd wants to hear WATCHDOG=1 (WatchdogSec=), or none.
std::optional<std::chrono::microseconds> watchdog_interval();

}  // namespace obrix::cli::service_manager
