// The account database, the token secret, the access key file and the TLS private key as an
// attacker on the same machine would leave them: a link in the file's place, loose modes,
// someone else's file, a folder others may write. Each loader refuses every one on every start,
// not only when it makes the file, and takes a private file in a private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "accounts/private_files.hpp"
#include "accounts/sqlite_account_store.hpp"
#include "accounts/token_secret.hpp"
#include "accounts_test_support.hpp"
#include "cli/access_key_file.hpp"
#include "http/http_server.hpp"
#include "test_certificates.hpp"

namespace obrix::cli {
namespace {

namespace fs = std::filesystem;
using accounts::PrivateFileError;

// A user id that is neither the one running the test nor root.
constexpr uid_t kStranger = 65534;

// Starts and stops a TLS listener with the test's certificate and the key in `file`, which the
// operator, not the server, puts there: so on the first start it is written, privately.
void serve_tls_with_key(const fs::path& file) {
    static const obrix::testing::TemporaryFolder folder;
    static const obrix::testing::TestCertificates certificates = [] {
        auto made = obrix::testing::make_test_certificates();
        made.write_to(folder.path());
        return made;
    }();
    if (!fs::exists(fs::symlink_status(file))) {
        accounts::write_new_private_file(file, certificates.private_key_pem);
    }
    std::vector<http::ListenerSpec> listeners(1);
    listeners[0].name = "login";
    listeners[0].address = "127.0.0.1";
    listeners[0].tls = http::TlsFiles{folder / "server.pem", file};
    http::HttpServer server(std::move(listeners), {}, {.io = 1, .blocking = 1});
    server.start();
    server.stop();
}

struct Loader {
    const char* name;
    // Makes the file as a first start would.
    std::function<void(const fs::path&)> load;
};

const std::vector<Loader>& loaders() {
    static const std::vector<Loader> all = {
        {"account database", [](const fs::path& file) { accounts::SqliteAccountStore{file}; }},
        {"token secret", [](const fs::path& file) { accounts::load_or_create_secret_file(file); }},
        {"access key", [](const fs::path& file) { load_or_create_access_key_file(file); }},
        {"TLS private key", [](const fs::path& file) { serve_tls_with_key(file); }},
    };
    return all;
}

struct Tampering {
    const char* what;
    // Applied to the file, made by a first start, and its folder; false: cannot be done here.
    std::function<bool(const fs::path& file, const fs::path& folder)> apply;
    const char* message;  // the error names what is wrong
};

const std::vector<Tampering>& tamperings() {
    static const std::vector<Tampering> all = {
        {"a link in its place to a private file",
         [](const fs::path& file, const fs::path& folder) {
             fs::rename(file, folder / "elsewhere");
             fs::create_symlink(folder / "elsewhere", file);
             return true;
         },
         "symbolic link"},
        {"readable by everyone",
         [](const fs::path& file, const fs::path&) { return ::chmod(file.c_str(), 0644) == 0; },
         "chmod 600"},
        {"readable and writable by its group",
         [](const fs::path& file, const fs::path&) { return ::chmod(file.c_str(), 0660) == 0; },
         "chmod 600"},
        {"writable by others",
         [](const fs::path& file, const fs::path&) { return ::chmod(file.c_str(), 0602) == 0; },
         "chmod 600"},
        {"a folder in its place",
         [](const fs::path& file, const fs::path&) {
             fs::remove(file);
             fs::create_directory(file);
             return ::chmod(file.c_str(), 0700) == 0;
         },
         "not a regular file"},
        {"a pipe in its place",
         [](const fs::path& file, const fs::path&) {
             fs::remove(file);
             return ::mkfifo(file.c_str(), 0600) == 0;
         },
         "not a regular file"},
        {"in a folder everyone may write",
         [](const fs::path&, const fs::path& folder) { return ::chmod(folder.c_str(), 0777) == 0; },
         "chmod go-w"},
        {"in a folder everyone may write, sticky like /tmp",
         [](const fs::path&, const fs::path& folder) {
             return ::chmod(folder.c_str(), 01777) == 0;
         },
         "chmod go-w"},
        {"in a folder its group may write",
         [](const fs::path&, const fs::path& folder) { return ::chmod(folder.c_str(), 0770) == 0; },
         "chmod go-w"},
        // Only root can give a file away.
        {"another user's file",
         [](const fs::path& file, const fs::path&) {
             return ::geteuid() == 0 && ::chown(file.c_str(), kStranger, kStranger) == 0;
         },
         "belongs to user id 65534"},
        {"in another user's folder",
         [](const fs::path&, const fs::path& folder) {
             return ::geteuid() == 0 && ::chown(folder.c_str(), kStranger, kStranger) == 0;
         },
         "belongs to user id 65534"},
    };
    return all;
}

TEST(PrivateFiles, EveryStartRefusesAFileOthersCouldReadOrReplace) {
    int applied = 0;
    for (const Loader& loader : loaders()) {
        for (const Tampering& tampering : tamperings()) {
            SCOPED_TRACE(std::string(loader.name) + ", " + tampering.what);
            obrix::testing::TemporaryFolder scratch;
            const fs::path folder = scratch / "state";
            const fs::path file = folder / "private";
            ASSERT_NO_THROW(loader.load(file)) << "the first start makes it";
            ASSERT_NO_THROW(loader.load(file)) << "and the next one takes it as it was made";
            if (!tampering.apply(file, folder)) {
                continue;  // needs root
            }
            ++applied;
            try {
                loader.load(file);
                ADD_FAILURE() << "accepted";
            } catch (const PrivateFileError& error) {
                EXPECT_NE(std::string(error.what()).find(tampering.message), std::string::npos)
                    << error.what();
                EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos)
                    << "names the file: " << error.what();
            }
        }
    }
    EXPECT_GE(applied, 4 * 9) << "every tampering that needs no root was tried";
}

TEST(PrivateFiles, PrivateFilesInPrivateOrSharedReadOnlyFoldersAreTaken) {
    struct Case {
        mode_t file_mode;
        mode_t folder_mode;
    };
    // Modes an operator may well choose: read-only files, a folder others may list.
    const std::vector<Case> cases = {{0600, 0700}, {0400, 0700}, {0600, 0755}, {0600, 0711}};
    for (const Loader& loader : loaders()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(loader.name) + ", file " + std::to_string(c.file_mode) +
                         ", folder " + std::to_string(c.folder_mode));
            obrix::testing::TemporaryFolder scratch;
            const fs::path folder = scratch / "state";
            const fs::path file = folder / "private";
            ASSERT_NO_THROW(loader.load(file));
            ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
            // SQLite needs to write the database; the read-only case is for the other two.
            if (c.file_mode == 0400 && std::string(loader.name) == "account database") {
                continue;
            }
            ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0);
            EXPECT_NO_THROW(loader.load(file));
        }
    }
}

// Where a name without a folder lives: the working folder, checked like any other.
TEST(PrivateFiles, AFileNamedWithoutAFolderIsCheckedInTheWorkingFolder) {
    obrix::testing::TemporaryFolder scratch;
    const fs::path before = fs::current_path();
    fs::current_path(scratch.path());
    std::ofstream("token.secret") << std::string(64, 'a') << '\n';
    ::chmod("token.secret", 0600);
    EXPECT_NO_THROW(accounts::load_or_create_secret_file("token.secret"));
    ::chmod(scratch.path().c_str(), 0777);
    EXPECT_THROW(accounts::load_or_create_secret_file("token.secret"), PrivateFileError);
    fs::current_path(before);
}

}  // namespace
}  // namespace obrix::cli
