// `obrix-server user add|passwd|disable|enable|expire|list|show`: manages the accounts in the
// database the server reads, without the server having to stop.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "cli/flags.hpp"

namespace obrix::cli {

// Exit codes scripts can rely on.
inline constexpr int kExitDone = 0;
inline constexpr int kExitNoSuchAccountOrTaken = 1;
inline constexpr int kExitUsage = 2;

// `args` starts after "user". Throws UsageError for wrong usage.
int run_user(std::span<const std::string> args, const Environment& env, std::istream& in,
             std::ostream& out, std::ostream& err);

std::string user_usage();

}  // namespace obrix::cli
