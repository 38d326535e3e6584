/*
 * Copies the SQLite account database. It resolves the source from --db, OBRIX_DB or the default
 * file, refuses PostgreSQL URIs, and hands the rest to accounts::back_up_database, whose figures
 * it prints as one line.
 */
#include "cli/backup_command.hpp"

#include <array>
#include <iomanip>
#include <ostream>

#include "accounts/sqlite_backup.hpp"
#include "cli/data_paths.hpp"
#include "cli/user_command.hpp"
#include "postgres/connection.hpp"

namespace obrix::cli {
namespace {

// --db may come from OBRIX_DB, while --to names no variable.
constexpr std::array kBackupFlags = {
    FlagSpec{"db", true, "OBRIX_DB"},
    FlagSpec{"to", true, ""},
    FlagSpec{"help", false, ""},
};

}  // namespace

int run_backup(std::span<const std::string> args, const Environment& env, std::ostream& out) {
    const ParsedFlags flags = ParsedFlags::parse(args, kBackupFlags);
    if (flags.has("help")) {
        out << backup_usage();
        return kExitDone;
    }
    if (!flags.positional().empty()) {
        throw UsageError("backup takes no argument \"" + flags.positional().front() + "\"");
    }
    const auto to = flags.setting("to", env);
    // An empty --to is refused just like a missing one.
    if (!to || to->empty()) {
        throw UsageError("backup needs --to FILE, a file that does not exist yet");
    }
    const auto db = flags.setting("db", env);
    const std::string database = db ? *db : default_database(env).string();
    // The check runs on the resolved string, so a URI from OBRIX_DB is refused too, before
    // anything is copied.
    if (postgres::is_postgres_uri(database)) {
        throw UsageError(
            "backup copies a SQLite database; back up a PostgreSQL database with pg_dump "
            "(see the README)");
    }
    const accounts::BackupFigures figures = accounts::back_up_database(database, *to);
    // One account prints as "1 account" and any other count takes the plural. took prints with
    // three decimals, and std::fixed and setprecision stay set on out afterwards.
    out << "backed up " << database << " to " << *to << ": " << figures.accounts
        << (figures.accounts == 1 ? " account, " : " accounts, ") << figures.bytes << " bytes in "
        << std::fixed << std::setprecision(3) << figures.took.count() << " s\n";
    return kExitDone;
}

std::string backup_usage() {
    return R"(usage: obrix-server backup [--db FILE] --to FILE

Copies the SQLite account database while the server runs (SQLite's online backup API): the
copy holds every change committed before it began, passes SQLite's integrity check, and is
made private like the database (mode 0600). It goes to a new file only: an existing file is
never overwritten, and a folder others may write is refused.

  --db FILE                  the database to copy  OBRIX_DB  $XDG_DATA_HOME/obrix-server/accounts.db
  --to FILE                  the copy, a file that does not exist yet

"obrix-server user list --db COPY" reads a copy. For a PostgreSQL database use pg_dump.
Exit status: 0 done, 1 failed (nothing is left under the name of the copy), 2 wrong usage.
)";
}

}  // namespace obrix::cli
