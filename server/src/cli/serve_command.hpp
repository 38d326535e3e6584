// `obrix-server serve`: opens the accounts and the secret, starts the table and both listeners,
// says where it listens, and shuts everything down cleanly on SIGINT or SIGTERM.
#pragma once

#include <iosfwd>

#include "cli/serve_options.hpp"

namespace obrix::cli {

int run_serve(const ServeOptions& options, std::ostream& out);

}  // namespace obrix::cli
