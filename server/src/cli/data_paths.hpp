// Where the server keeps its files by default: the user's data folder, as the XDG base
// directory rules define it ($XDG_DATA_HOME, else ~/.local/share), under obrix-server/.
#pragma once

#include <filesystem>

#include "cli/flags.hpp"

namespace obrix::cli {

std::filesystem::path default_data_folder(const Environment& env);
std::filesystem::path default_database(const Environment& env);

}  // namespace obrix::cli
