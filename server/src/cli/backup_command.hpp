// `obrix-server backup --db FILE --to FILE`: a consistent copy of the SQLite account database,
// made while the server runs.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "cli/flags.hpp"

namespace obrix::cli {

// `args` starts after "backup". Throws UsageError for wrong usage.
int run_backup(std::span<const std::string> args, const Environment& env, std::ostream& out);
std::string backup_usage();

}  // namespace obrix::cli
