// Which paths each listener serves: the login listener signs in and names the support contact,
// the data listener serves the table (and health and readiness for load balancers), the metrics
// listener serves operators. The server's command line and the tests share this wiring.
#pragma once

#include "accounts/login_service.hpp"
#include "http/access_key.hpp"
#include "http/health.hpp"
#include "http/login_handlers.hpp"
#include "http/metrics_page.hpp"
#include "http/router.hpp"
#include "table/snapshot.hpp"

namespace obrix::http {

// The referenced objects must outlive the router. `metrics`, when given, counts the sign-ins;
// `readiness`, when given, adds /healthz and /readyz, without the access key.
Router login_router(accounts::LoginService& service, const TelegramIdHandler& telegram,
                    SignInMetrics* metrics = nullptr);
Router data_router(const table::SnapshotBoard& board, const AccessKey& key,
                   const Readiness* readiness = nullptr);
// GET /metrics, /healthz and /readyz, with no access key: never for a public listener.
Router metrics_router(const MetricsPage& page, const Readiness& readiness);

}  // namespace obrix::http
