// The metrics page of `serve` beyond the HTTP server's own: sign-ins, the table (hands, shoes,
// the newest snapshot's age, whether this instance deals), readiness and the process.
#pragma once

#include "http/health.hpp"
#include "http/metrics_page.hpp"
#include "http/sign_in_metrics.hpp"
#include "table/snapshot.hpp"
#include "table/snapshot_source.hpp"

namespace obrix::cli {

// The referenced objects must outlive the page.
void add_serve_metrics(http::MetricsPage& page, const http::SignInMetrics& sign_ins,
                       const table::SnapshotBoard& board, const table::SnapshotSource& table,
                       const http::Readiness& readiness, bool shared);

}  // namespace obrix::cli
