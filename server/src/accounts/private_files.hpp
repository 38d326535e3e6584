// Files only their owner may read: the account database, the token secret and the access key.
// Folders are created owner-only, files are born with mode 0600, and on every start a file that
// is a link, someone else's, open to others, or in a folder others may write is refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace obrix::accounts {

// Creates the missing folders of `folder` with mode 0700; existing ones are left alone.
void create_private_directories(const std::filesystem::path& folder);

// Creates `file` empty with mode 0600 if it does not exist yet; returns whether it did.
bool create_private_file(const std::filesystem::path& file);

// Creates `file` with mode 0600 (and its missing folders with 0700) holding `text`, written
// through to the disk before it appears under its name, then checks it as
// require_private_file does. Returns false, leaving it alone, when the file exists already
// (another process may have made it a moment ago); throws when it cannot be written or is not
// private where it stands.
bool write_new_private_file(const std::filesystem::path& file, std::string_view text);

// `size` bytes from the system's random source, written as lower-case hexadecimal digits.
std::string random_hex(std::size_t size);

// A private file found unfit: the message says what is wrong and how to put it right.
class PrivateFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checked on every start, not only when made, since anyone may have changed them since: throws
// PrivateFileError unless `file` is a regular file (not a symbolic link) of the user running
// the server, that neither its group nor others may read or write, in a folder of that user
// (or root) that neither group nor others may write.
void require_private_file(const std::filesystem::path& file);

// The folder part of the checks above alone, for a file about to be made in it: throws
// PrivateFileError when the folder of `file` belongs to someone else or others may write it.
void require_private_folder(const std::filesystem::path& file);

// The content of `file` after the checks above, made on the opened file itself.
std::string read_private_file(const std::filesystem::path& file);

}  // namespace obrix::accounts
