/*
 * Readiness combines an optional outside check with the age of the board's newest snapshot.
 * problem() gives its single verdict, which handle_readyz turns into 200 or into a 503 carrying
 * the reason, while handle_healthz answers 200 without looking at anything.
 */
#include "http/health.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace obrix::http {

Readiness::Readiness(const table::SnapshotBoard& board, std::chrono::duration<double> stale_after,
                     Check check)
    : board_(board), stale_after_(stale_after), check_(std::move(check)) {}

std::chrono::duration<double> Readiness::stale_after_for(std::chrono::duration<double> hand,
                                                         std::chrono::duration<double> shoe_break) {
    // With a 5 s hand and a 30 s shoe break: 30 + max(10, 2) = 40 s. With a 0.5 s hand and a 0.2 s
    // break: 0.5 + max(1, 2) = 2.5 s.
    return std::max(hand, shoe_break) + std::max(2 * hand, std::chrono::duration<double>(2.0));
}

std::optional<double> Readiness::snapshot_age() const {
    const auto published = board_.published_at();
    if (!published) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(table::SnapshotBoard::Clock::now() - *published).count();
}

std::optional<std::string> Readiness::problem() const {
    // The outside check goes first, so its reason wins over a stale or missing snapshot.
    if (check_) {
        if (auto problem = check_()) {
            return problem;
        }
    }
    const auto age = snapshot_age();
    if (!age) {
        return "the table has published no snapshot yet";
    }
    if (*age > stale_after_.count()) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the newest snapshot is %.1f s old (at most %.1f s expected)", *age,
                      stale_after_.count());
        return text;
    }
    return std::nullopt;
}

Reply handle_healthz(const Request&) {
    // Built once and copied on each call, as are the other fixed replies here.
    static const Reply ok = text_reply(200, "ok\n");
    return ok;
}

Reply handle_readyz(const Request&, const Readiness& readiness) {
    static const Reply ready = text_reply(200, "ready\n");
    if (const auto problem = readiness.problem()) {
        return text_reply(503, "not ready: " + *problem + "\n");
    }
    return ready;
}

}  // namespace obrix::http
