// A consistent copy of the SQLite account database while the server reads and writes it, made
// with SQLite's online backup API into a new private file that appears only once it is whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace obrix::accounts {

struct BackupFigures {
    std::int64_t accounts = 0;  // in the copy
    std::int64_t pages = 0;
    std::uintmax_t bytes = 0;
    std::chrono::duration<double> took{};
};

// Copies `database` as one read transaction saw it, so the copy holds every change committed
// before it began and none half made. `copy` must not exist yet (nothing is overwritten) and
// its folder must be private as the database's is (made with mode 0700 when missing); the
// copy is born with mode 0600. The copy passes SQLite's integrity check before it appears
// under its name. Throws std::runtime_error (PrivateFileError for an unfit folder or source).
BackupFigures back_up_database(const std::filesystem::path& database,
                               const std::filesystem::path& copy);

}  // namespace obrix::accounts
