/*
 * Derives the default data folder from the environment and puts the account database in it. With
 * HOME=/home/a and no usable XDG_DATA_HOME, the database is
 * /home/a/.local/share/obrix-server/accounts.db.
 */
#include "cli/data_paths.hpp"

namespace obrix::cli {

std::filesystem::path default_data_folder(const Environment& env) {
    // The XDG rules ignore a relative $XDG_DATA_HOME.
    if (const auto xdg = env("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return std::filesystem::path(*xdg) / "obrix-server";
    }
    if (const auto home = env("HOME")) {
        return std::filesystem::path(*home) / ".local" / "share" / "obrix-server";
    }
    // With neither variable usable there is no default, so the paths have to be given as options.
    throw UsageError("neither XDG_DATA_HOME nor HOME is set; give --db and --token-secret-file");
}

std::filesystem::path default_database(const Environment& env) {
    return default_data_folder(env) / "accounts.db";
}

}  // namespace obrix::cli
