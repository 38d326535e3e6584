// Which paths each listener serves: the login listener signs in and names the support contact,
// the data listener serves the table. The server's command line and the tests share this wiring.
#pragma once

#include "accounts/login_service.hpp"
#include "http/access_key.hpp"
#include "http/login_handlers.hpp"
#include "http/router.hpp"
#include "table/snapshot.hpp"

namespace obrix::http {

// The referenced objects must outlive the router.
Router login_router(accounts::LoginService& service, const TelegramIdHandler& telegram);
Router data_router(const table::SnapshotBoard& board, const AccessKey& key);

}  // namespace obrix::http
