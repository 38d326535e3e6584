/*
 * Both data endpoints run one check-then-serve path, and handle_svgdata and handle_predict differ
 * only in which Snapshot member they name.
 */
#include "http/data_handlers.hpp"

namespace obrix::http {
namespace {

Reply snapshot_body(const Request& request, const table::SnapshotBoard& board, const AccessKey& key,
                    const std::string table::Snapshot::*body) {
    if (!key.matches(request.api_key)) {
        // Built once: a flood of bad keys should cost no more than good requests.
        static const Reply refused =
            error_reply(401, "invalid_api_key", "유효한 API 키가 필요합니다.");
        return refused;
    }
    // The member pointer selects which of the current snapshot's bodies share_body hands back, so
    // no body is built for the request.
    return Reply{200, table::share_body(board.current(), body), {}};
}

}  // namespace

Reply handle_svgdata(const Request& request, const table::SnapshotBoard& board,
                     const AccessKey& key) {
    return snapshot_body(request, board, key, &table::Snapshot::marks_body);
}

Reply handle_predict(const Request& request, const table::SnapshotBoard& board,
                     const AccessKey& key) {
    return snapshot_body(request, board, key, &table::Snapshot::predictions_body);
}

}  // namespace obrix::http
