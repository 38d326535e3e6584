// Reads a new password for the `user` commands: typed twice without echo on a terminal, or one
// line from standard input for scripts. The text never reaches the screen or a log.
#pragma once

#include <iosfwd>
#include <string>

namespace obrix::cli {

// `from_stdin` forces reading one line from `in` even when it is a terminal. Throws
// UsageError when the two typed passwords differ or the input ends first.
std::string read_new_password(bool from_stdin, std::istream& in, std::ostream& prompt);

// Overwrites a password's characters before the memory is given back.
void wipe(std::string& secret);

}  // namespace obrix::cli
