#include "cli/access_key_file.hpp"

#include "accounts/identifier.hpp"
#include "accounts/private_files.hpp"
#include "cli/flags.hpp"

namespace obrix::cli {

std::string checked_access_key(std::string key, const std::string& source) {
    if (key.empty() || key.size() > 256) {
        throw UsageError("the data access key from " + source + " must hold 1 to 256 characters");
    }
    for (const char c : key) {
        if (c <= ' ' || c > '~') {
            throw UsageError("the data access key from " + source +
                             " may hold only visible ASCII characters");
        }
    }
    return key;
}

LoadedAccessKey load_or_create_access_key_file(const std::filesystem::path& file) {
    const std::string source = "the file " + file.string();
    if (!std::filesystem::exists(file)) {
        std::string key = accounts::random_hex(32);
        if (accounts::write_new_private_file(file, key + '\n')) {
            return {std::move(key), true};
        }
        // Another instance made it a moment ago: use its key.
    }
    // Read on every start through the private-file checks: a key others can read is no key.
    const std::string text = accounts::read_private_file(file);
    return {checked_access_key(std::string(accounts::trim_spaces(text)), source), false};
}

}  // namespace obrix::cli
