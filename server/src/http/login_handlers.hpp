// POST /api/login and GET /api/telegram-id: the sign-in request checked and handed to the
// login rules, and the support contact from the settings.
#pragma once

#include <string>
#include <string_view>

#include "accounts/login_service.hpp"
#include "http/reply.hpp"
#include "http/sign_in_metrics.hpp"

namespace obrix::http {

// `metrics`, when given, counts every sign-in that reached the rules.
Reply handle_login(const Request& request, accounts::LoginService& service,
                   SignInMetrics* metrics = nullptr);

// The answer never changes, so it is built once at start and shared.
class TelegramIdHandler {
public:
    explicit TelegramIdHandler(std::string_view telegram_id);
    Reply operator()(const Request& request) const;

private:
    Reply reply_;
};

}  // namespace obrix::http
