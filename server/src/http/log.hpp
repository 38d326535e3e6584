// One line per event on standard error, with a UTC time stamp. Callers pass only what is safe
// to keep: never a password, token, secret or access key.
#pragma once

#include <string_view>

namespace obrix::http {

void log_info(std::string_view message);
void log_warning(std::string_view message);

}  // namespace obrix::http
