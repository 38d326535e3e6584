// Where the token signing secret comes from: a setting, or a private file that the first start
// fills with 32 random bytes (as hex) and every later start reads back.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace obrix::accounts {

struct LoadedSecret {
    std::vector<unsigned char> bytes;
    bool created = false;  // the file did not exist and was made now
};

// Refuses a file that is not private (see require_private_file), or one that holds fewer than
// 32 bytes of secret.
LoadedSecret load_or_create_secret_file(const std::filesystem::path& file);

// A secret given directly as a setting: its bytes as they are, at least 32 of them.
std::vector<unsigned char> secret_from_setting(std::string_view text);

}  // namespace obrix::accounts
