// The data access key kept in a file: read on every start, or, when the file does not exist
// yet, made on the first start from the system's random source and stored privately.
#pragma once

#include <filesystem>
#include <string>

namespace obrix::cli {

struct LoadedAccessKey {
    std::string key;
    bool created = false;  // the file did not exist and was made now
};

// A new file gets 32 random bytes as 64 hexadecimal digits, mode 0600, in folders made 0700.
// An existing file must pass the private-file checks (accounts::read_private_file) and is read
// as it is, surrounding spaces trimmed. Throws UsageError when the key is unfit to travel as a
// header value, accounts::PrivateFileError when the file is not private, std::runtime_error
// when it cannot be made or read.
LoadedAccessKey load_or_create_access_key_file(const std::filesystem::path& file);

// The key travels as an HTTP header value: 1 to 256 visible ASCII characters. `source` says
// where it came from, for the error message. Throws UsageError.
std::string checked_access_key(std::string key, const std::string& source);

}  // namespace obrix::cli
