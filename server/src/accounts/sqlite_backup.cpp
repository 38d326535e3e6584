/*
 * Copies the account database to a new file with SQLite's online backup API. back_up_database
 * checks that the source is private and that the target is absent. It then makes an empty 0600
 * file under a random partial name, copies every page into it, runs an integrity check, counts the
 * accounts, syncs the file and hard-links it into place. Connection closes its handle, and the
 * RemovePartial guard deletes the partial file and its journals, on every exit, thrown or not. The
 * figures returned are pages, accounts, bytes and elapsed time.
 */
#include "accounts/sqlite_backup.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "accounts/private_files.hpp"

namespace obrix::accounts {
namespace {

using Clock = std::chrono::steady_clock;

// How long the copy waits, in all, for a writer holding a lock it needs.
constexpr std::chrono::seconds kPatience{30};

// One SQLite connection, closed however the backup ends.
class Connection {
public:
    Connection(const std::filesystem::path& file, const char* what) {
        // SQLITE_OPEN_NOFOLLOW refuses a symbolic link, and without SQLITE_OPEN_CREATE the file
        // must exist already, which is why the partial copy is created beforehand.
        const int rc = sqlite3_open_v2(file.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc != SQLITE_OK) {
            // A null handle means SQLite could not allocate one; any other handle must be closed
            // even though the open failed.
            const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error(std::string("cannot open ") + what + " " + file.string() +
                                     ": " + reason);
        }
        // Each call on this connection waits up to five seconds for a lock before returning busy.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }
    // The first column of the first row of `sql`, as text.
    std::string single_value(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        // A query that yields no row leaves SQLITE_DONE in rc and is reported as an error; only a
        // row resets rc to OK.
        if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            // A NULL value reads as empty text.
            value = text ? reinterpret_cast<const char*>(text) : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_OK) {
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
        }
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

void copy_pages(const Connection& from, const Connection& to, std::int64_t& pages) {
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (backup == nullptr) {
        throw std::runtime_error(std::string("cannot begin the backup: ") +
                                 sqlite3_errmsg(to.get()));
    }
    // Every page in one step: one read transaction, so one consistent state. A writer only
    // delays it while it holds the lock (in WAL mode, hardly at all).
    const auto deadline = Clock::now() + kPatience;
    int rc = SQLITE_OK;
    for (;;) {
        // -1 asks for all remaining pages in this one step.
        rc = sqlite3_backup_step(backup, -1);
        // Busy and locked are retried every 50 ms until the 30-second deadline; any other result,
        // DONE included, ends the loop.
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        break;
    }
    // Read before finish, which frees the backup object.
    pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        throw std::runtime_error(std::string("the backup failed: ") + sqlite3_errstr(rc));
    }
}

void sync_file(const std::filesystem::path& file, int flags) {
    // A read-only descriptor is enough for fsync; the same function syncs the folder, opened with
    // O_DIRECTORY, so that the new link also reaches the disk.
    const int fd = ::open(file.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        throw std::runtime_error("cannot write " + file.string() + " to the disk: " + reason);
    }
    ::close(fd);
}

}  // namespace

BackupFigures back_up_database(const std::filesystem::path& database,
                               const std::filesystem::path& copy) {
    const auto began = Clock::now();
    struct stat info {};
    // lstat first, so a missing database gets a plain message before the privacy checks run.
    if (::lstat(database.c_str(), &info) != 0) {
        throw std::runtime_error("no database at " + database.string());
    }
    require_private_file(database);
    // Since lstat does not follow links, anything at the copy's path counts as existing, even a
    // dangling link.
    if (::lstat(copy.c_str(), &info) == 0) {
        throw std::runtime_error(copy.string() +
                                 " exists already; a backup goes to a new file, it never "
                                 "overwrites one");
    }
    create_private_directories(copy.parent_path());
    require_private_folder(copy);

    // Made whole under a name of its own, then linked to its real name, which fails if
    // anything took that name meanwhile: the name never shows a half-made copy.
    std::filesystem::path partial = copy;
    partial += ".partial-" + random_hex(8);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + partial.string() + ": " + std::strerror(errno));
    }
    ::close(fd);
    // Runs at the end of the function on every path; after a successful link it only removes the
    // temporary name, and the copy stays under its real name.
    struct RemovePartial {
        const std::filesystem::path& file;
        ~RemovePartial() {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            for (const char* beside : {"-journal", "-wal", "-shm"}) {
                std::filesystem::remove(std::filesystem::path(file.string() + beside), ignored);
            }
        }
    } remove_partial{partial};

    BackupFigures figures;
    {
        // The inner scope closes both connections before the sync and the link, so all pages have
        // been written and the handles released.
        const Connection from(database, "the database");
        const Connection to(partial, "the copy");
        copy_pages(from, to, figures.pages);
        const std::string check = to.single_value("PRAGMA integrity_check");
        if (check != "ok") {
            throw std::runtime_error("the copy fails SQLite's integrity check: " + check);
        }
        // count(*) comes back as decimal text, which stoll turns into the number.
        figures.accounts = std::stoll(to.single_value("SELECT count(*) FROM accounts"));
    }
    sync_file(partial, O_RDONLY);
    // Fails with EEXIST, rather than overwriting, if something took the name after the check
    // above.
    if (::link(partial.c_str(), copy.c_str()) != 0) {
        throw std::runtime_error(
            "cannot create " + copy.string() + ": " +
            (errno == EEXIST ? std::string("it appeared meanwhile") : std::strerror(errno)));
    }
    sync_file(copy.has_parent_path() ? copy.parent_path() : std::filesystem::path("."),
              O_RDONLY | O_DIRECTORY);
    require_private_file(copy);
    // Measured on the linked copy, after it has passed the same privacy checks as the database.
    figures.bytes = std::filesystem::file_size(copy);
    figures.took = Clock::now() - began;
    return figures;
}

}  // namespace obrix::accounts
