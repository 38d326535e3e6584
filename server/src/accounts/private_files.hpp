// Files only their owner may read: the account database and the token secret. Folders are
// created owner-only, files are born with mode 0600, and loose permissions are refused.
#pragma once

#include <filesystem>

namespace obrix::accounts {

// Creates the missing folders of `folder` with mode 0700; existing ones are left alone.
void create_private_directories(const std::filesystem::path& folder);

// Creates `file` empty with mode 0600 if it does not exist yet; returns whether it did.
bool create_private_file(const std::filesystem::path& file);

// Throws when `file` is not a regular file or group or others may read or write it.
void require_private_file(const std::filesystem::path& file);

}  // namespace obrix::accounts
