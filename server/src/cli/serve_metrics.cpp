/*
 * Registers the serve command's metric writers on the metrics page: sign-in counts, table and
 * readiness gauges, and process statistics. Each writer runs whenever the page is written, so
 * every value is read at that moment rather than stored.
 */
#include "cli/serve_metrics.hpp"

#include <cstdint>

#include "metrics/process_stats.hpp"

namespace obrix::cli {
namespace {

// Booleans are exported as 1 or 0.
std::uint64_t flag(bool value) {
    return value ? 1 : 0;
}

}  // namespace

void add_serve_metrics(http::MetricsPage& page, const http::SignInMetrics& sign_ins,
                       const table::SnapshotBoard& board, const table::SnapshotSource& table,
                       const http::Readiness& readiness, bool shared) {
    // These writers hold references, so sign_ins, board, table and readiness must stay alive as
    // long as the page can be written.
    page.add([&sign_ins](metrics::Exposition& out) { sign_ins.write(out); });
    // shared is copied in and decides, for the page's whole life, whether the database gauge
    // appears at all.
    page.add([&board, &table, &readiness, shared](metrics::Exposition& out) {
        out.family("obrix_table_hands_dealt_total", "counter", "Hands this instance dealt.");
        out.sample("obrix_table_hands_dealt_total", {}, board.hands_dealt());
        out.family("obrix_table_shoes_started_total", "counter", "Shoes this instance opened.");
        out.sample("obrix_table_shoes_started_total", {}, board.shoes_started());
        out.family("obrix_table_dealer", "gauge",
                   "1 while this instance deals the table; in shared mode only the instance "
                   "holding the lead does, the others serve what it publishes.");
        out.sample("obrix_table_dealer", {}, flag(table.dealing()));
        // When readiness has no snapshot age, this family is left out of the page rather than
        // written with a value.
        if (const auto age = readiness.snapshot_age()) {
            out.family("obrix_table_snapshot_age_seconds", "gauge",
                       "Seconds since the newest snapshot of the table reached this instance.");
            out.sample("obrix_table_snapshot_age_seconds", {}, *age);
        }
        if (shared) {
            out.family("obrix_database_reachable", "gauge",
                       "1 while the table's connection to the shared database is up.");
            out.sample("obrix_database_reachable", {}, flag(!table.unavailable()));
        }
        out.family("obrix_ready", "gauge", "1 while /readyz answers 200.");
        out.sample("obrix_ready", {}, flag(!readiness.problem()));
    });
    page.add([](metrics::Exposition& out) {
        // Process statistics are read afresh each time the page is written.
        metrics::write_process_metrics(out, metrics::read_process_stats());
    });
}

}  // namespace obrix::cli
