// Files only their owner may read: the account database, the token secret and the access key.
// Folders are created owner-only, files are born with mode 0600, and loose permissions are refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace obrix::accounts {

// Creates the missing folders of `folder` with mode 0700; existing ones are left alone.
void create_private_directories(const std::filesystem::path& folder);

// Creates `file` empty with mode 0600 if it does not exist yet; returns whether it did.
bool create_private_file(const std::filesystem::path& file);

// Creates `file` with mode 0600 (and its missing folders with 0700) holding `text`, written
// through to the disk before it appears under its name. Returns false, leaving it alone, when
// the file exists already (another process may have made it a moment ago); throws when it
// cannot be written.
bool write_new_private_file(const std::filesystem::path& file, std::string_view text);

// `size` bytes from the system's random source, written as lower-case hexadecimal digits.
std::string random_hex(std::size_t size);

// Throws when `file` is not a regular file or group or others may read or write it.
void require_private_file(const std::filesystem::path& file);

}  // namespace obrix::accounts
