#include "http/endpoints.hpp"

#include "http/data_handlers.hpp"

namespace obrix::http {

Router login_router(accounts::LoginService& service, const TelegramIdHandler& telegram) {
    Router router;
    router.add("POST", "/api/login", Work::Blocking,
               [&service](const Request& request) { return handle_login(request, service); });
    router.add("GET", "/api/telegram-id", Work::Quick,
               [&telegram](const Request& request) { return telegram(request); });
    return router;
}

Router data_router(const table::SnapshotBoard& board, const AccessKey& key) {
    Router router;
    router.add("GET", "/api/svgdata", Work::Quick, [&board, &key](const Request& request) {
        return handle_svgdata(request, board, key);
    });
    router.add("GET", "/api/predict", Work::Quick, [&board, &key](const Request& request) {
        return handle_predict(request, board, key);
    });
    return router;
}

}  // namespace obrix::http
