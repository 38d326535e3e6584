// /healthz (the process serves) and /readyz (it serves current data: a fresh snapshot and, in
// shared mode, the database within reach), for load balancers, systemd and monitoring.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "http/reply.hpp"
#include "table/snapshot.hpp"

namespace obrix::http {

class Readiness {
public:
    // Another reason not to be ready, checked first (the database unreachable); none: ready
    // as far as it knows.
    using Check = std::function<std::optional<std::string>()>;

    Readiness(const table::SnapshotBoard& board, std::chrono::duration<double> stale_after,
              Check check = {});

    // How old the newest snapshot may be: the longest the table waits between snapshots (a
    // hand, or the break between shoes) and two hands more, at least two seconds more, which
    // covers a change of dealer in shared mode.
    static std::chrono::duration<double> stale_after_for(std::chrono::duration<double> hand,
                                                         std::chrono::duration<double> shoe_break);

    // None when ready; else why not, in one line.
    std::optional<std::string> problem() const;
    // Seconds since the newest snapshot came; none before the first.
    std::optional<double> snapshot_age() const;

private:
    const table::SnapshotBoard& board_;
    const std::chrono::duration<double> stale_after_;
    const Check check_;
};

// 200 "ok" while the process can answer at all.
Reply handle_healthz(const Request& request);
// 200 "ready", or 503 "not ready: REASON".
Reply handle_readyz(const Request& request, const Readiness& readiness);

}  // namespace obrix::http
