/*
 * Creates and checks owner-only files and folders with POSIX calls. create_private_directories
 * walks up to the first folder that exists and makes each missing level 0700; the functions that
 * create files call it first, then create with O_EXCL at mode 0600. require_private_file and
 * read_private_file share check_file and check_folder. The first checks lstat of the path; the
 * second checks fstat of the descriptor actually opened, so the text returned is from the file
 * that passed. Each error message names the path and the system's reason.
 */
#include "accounts/private_files.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace obrix::accounts {
namespace {

[[noreturn]] void fail(const std::string& doing, const std::filesystem::path& path) {
    // Reads errno at the moment of the throw, so no call may run between the failure and this one;
    // that is why write_new_private_file saves errno and restores it.
    throw std::runtime_error(doing + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

void create_private_directories(const std::filesystem::path& folder) {
    // The recursion stops at an empty path, the top of a relative one, or at the first folder that
    // exists; existing folders keep their mode.
    if (folder.empty() || std::filesystem::exists(folder)) {
        return;
    }
    create_private_directories(folder.parent_path());
    // EEXIST is accepted: another process may make the same folder between the exists check and
    // mkdir.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("cannot create", folder);
    }
}

bool create_private_file(const std::filesystem::path& file) {
    create_private_directories(file.parent_path());
    // O_EXCL makes the existence test and the creation one step: of two callers only one gets a
    // descriptor, and the other sees EEXIST and returns false.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST) {
        fail("cannot create", file);
    }
    return false;
}

bool write_new_private_file(const std::filesystem::path& file, std::string_view text) {
    create_private_directories(file.parent_path());
    // Written whole under a name of its own, then linked to its real name, which fails if the
    // file is there already: a reader never sees it half-written, and of instances starting
    // together exactly one makes it.
    std::filesystem::path temporary = file;
    // Eight random bytes give sixteen hex digits, so writers running together use different
    // temporary names; for example "key" becomes "key.new-" followed by sixteen digits.
    temporary += ".new-" + random_hex(8);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("cannot create", temporary);
    }
    // A short write counts as a failure, the same as an error; fsync puts the content on the disk
    // before the name appears.
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    const int linked = written ? ::link(temporary.c_str(), file.c_str()) : -1;
    // Saved before remove can change errno; when nothing was written, linked is -1 and this value
    // goes unused.
    const int link_error = errno;
    // The temporary name is removed in every case; after a successful link the file lives on under
    // its real name.
    std::filesystem::remove(temporary);
    if (!written) {
        throw std::runtime_error("cannot write " + temporary.string());
    }
    if (linked != 0) {
        if (link_error == EEXIST) {
            return false;
        }
        errno = link_error;
        fail("cannot create", file);
    }
    // Made private, but perhaps in a folder others may write.
    require_private_file(file);
    return true;
}

std::string random_hex(std::size_t size) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    std::vector<unsigned char> bytes(size);
    randombytes_buf(bytes.data(), bytes.size());
    // Two digits for each byte plus the NUL that sodium_bin2hex writes; for size 8 that is 17
    // characters, and 16 after pop_back.
    std::string hex(2 * size + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    hex.pop_back();  // the terminating NUL
    return hex;
}

namespace {

std::string octal_mode(mode_t mode) {
    char text[8];
    // Only the permission bits, as three octal digits; for example 0100644 prints "644".
    std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 0777));
    return text;
}

PrivateFileError link_refused(const std::filesystem::path& file) {
    return PrivateFileError(file.string() +
                            " is a symbolic link; give the real file's path instead");
}

// The file as found: itself, never what a symbolic link points at.
void check_file(const std::filesystem::path& file, const struct stat& info) {
    if (S_ISLNK(info.st_mode)) {
        throw link_refused(file);
    }
    if (!S_ISREG(info.st_mode)) {
        throw PrivateFileError(file.string() + " is not a regular file");
    }
    // Compared with the effective user, whose rights the process uses.
    if (info.st_uid != ::geteuid()) {
        throw PrivateFileError(file.string() + " belongs to user id " +
                               std::to_string(info.st_uid) + ", not to the user running " +
                               "obrix-server (id " + std::to_string(::geteuid()) +
                               "); run as its owner or chown it");
    }
    // 077 covers every read, write and execute bit of the group and of others.
    if ((info.st_mode & 077) != 0) {
        throw PrivateFileError(file.string() + " has mode " + octal_mode(info.st_mode) +
                               ": its group or others may read or write it; chmod 600 it");
    }
}

// Whoever may write the folder may swap the file for one of their own.
void check_folder(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        fail("cannot read the folder", folder);
    }
    // Root is accepted as the folder's owner as well as the running user.
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        throw PrivateFileError("the folder " + folder.string() + " of " + file.string() +
                               " belongs to user id " + std::to_string(info.st_uid) +
                               ", who could replace the file; keep it in a folder of " +
                               "the user running obrix-server");
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw PrivateFileError("the folder " + folder.string() + " of " + file.string() +
                               " has mode " + octal_mode(info.st_mode) +
                               ": its group or others may replace the file; chmod go-w it");
    }
}

}  // namespace

void require_private_file(const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0) {
        fail("cannot read", file);
    }
    check_file(file, info);
    check_folder(file);
}

void require_private_folder(const std::filesystem::path& file) {
    check_folder(file);
}

std::string read_private_file(const std::filesystem::path& file) {
    // O_NOFOLLOW and the checks on the opened descriptor: what is read is what was checked,
    // even if the name is swapped in between.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // With O_NOFOLLOW, a symbolic link as the last part of the path makes open fail with
        // ELOOP.
        if (errno == ELOOP) {
            throw link_refused(file);
        }
        fail("cannot read", file);
    }
    std::string text;
    try {
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            fail("cannot read", file);
        }
        check_file(file, info);
        check_folder(file);
        // Private files are small; anything bigger is not one of ours.
        constexpr std::size_t kMost = 64 * 1024;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0) {
                fail("cannot read", file);
            }
            if (got == 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
            // Checked after each append, so at most one buffer past 64 KiB is read before the file
            // is refused.
            if (text.size() > kMost) {
                throw PrivateFileError(file.string() + " is larger than 64 KiB");
            }
        }
    } catch (...) {
        // What was read is wiped before the rethrow, so partial secret content is not left in
        // freed memory; the descriptor is closed on both paths.
        sodium_memzero(text.data(), text.size());
        ::close(fd);
        throw;
    }
    ::close(fd);
    return text;
}

}  // namespace obrix::accounts
