/*
 * Builds one Router per listener, binding each path to a handler through lambdas that capture the
 * services by reference. Sign-in alone is marked Work::Blocking, so it runs on the blocking pool;
 * the other routes are Quick and run on the connection's own loop. The data and metrics routers
 * share their health routes through add_health.
 */
#include "http/endpoints.hpp"

#include "http/data_handlers.hpp"

namespace obrix::http {

namespace {

void add_health(Router& router, const Readiness& readiness) {
    router.add("GET", "/healthz", Work::Quick, handle_healthz);
    router.add("GET", "/readyz", Work::Quick,
               [&readiness](const Request& request) { return handle_readyz(request, readiness); });
}

}  // namespace

Router login_router(accounts::LoginService& service, const TelegramIdHandler& telegram,
                    SignInMetrics* metrics) {
    Router router;
    router.add("POST", "/api/login", Work::Blocking, [&service, metrics](const Request& request) {
        return handle_login(request, service, metrics);
    });
    router.add("GET", "/api/telegram-id", Work::Quick,
               [&telegram](const Request& request) { return telegram(request); });
    return router;
}

Router data_router(const table::SnapshotBoard& board, const AccessKey& key,
                   const Readiness* readiness) {
    Router router;
    router.add("GET", "/api/svgdata", Work::Quick, [&board, &key](const Request& request) {
        return handle_svgdata(request, board, key);
    });
    router.add("GET", "/api/predict", Work::Quick, [&board, &key](const Request& request) {
        return handle_predict(request, board, key);
    });
    // The data listener gets health and readiness only when a Readiness is given, while the
    // metrics router always has them.
    if (readiness != nullptr) {
        add_health(router, *readiness);
    }
    return router;
}

Router metrics_router(const MetricsPage& page, const Readiness& readiness) {
    Router router;
    router.add("GET", "/metrics", Work::Quick,
               [&page](const Request& request) { return handle_metrics(request, page); });
    add_health(router, readiness);
    return router;
}

}  // namespace obrix::http
