// Reads the user name and password out of a sign-in request's content type and body, or says
// why it cannot (415, 400). Pure and free of the account rules, so it can be fuzzed on its own.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "http/reply.hpp"

namespace obrix::http {

struct LoginCredentials {
    std::string username;
    std::string password;
};

// The credentials, or the refusal to send back as it is.
std::variant<LoginCredentials, Reply> read_login_request(std::string_view content_type,
                                                         std::string_view body);

}  // namespace obrix::http
