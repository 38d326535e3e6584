// The obrix-server command line: picks the command (serve, user, backtest), turns usage
// mistakes into a message and exit status 2, and any other failure into a message and 1.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "cli/flags.hpp"

namespace obrix::cli {

int run_command_line(std::span<const std::string> args, const Environment& env, std::istream& in,
                     std::ostream& out, std::ostream& err);

}  // namespace obrix::cli
