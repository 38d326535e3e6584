// GET /api/svgdata and GET /api/predict: after the access key check, the current snapshot's
// body as it is, without building anything per request.
#pragma once

#include "http/access_key.hpp"
#include "http/reply.hpp"
#include "table/snapshot.hpp"

namespace obrix::http {

Reply handle_svgdata(const Request& request, const table::SnapshotBoard& board,
                     const AccessKey& key);
Reply handle_predict(const Request& request, const table::SnapshotBoard& board,
                     const AccessKey& key);

}  // namespace obrix::http
