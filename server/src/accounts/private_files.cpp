#include "accounts/private_files.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace obrix::accounts {
namespace {

[[noreturn]] void fail(const std::string& doing, const std::filesystem::path& path) {
    throw std::runtime_error(doing + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

void create_private_directories(const std::filesystem::path& folder) {
    if (folder.empty() || std::filesystem::exists(folder)) {
        return;
    }
    create_private_directories(folder.parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("cannot create", folder);
    }
}

bool create_private_file(const std::filesystem::path& file) {
    create_private_directories(file.parent_path());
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
    temporary += ".new-" + random_hex(8);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        fail("cannot create", temporary);
    }
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    const int linked = written ? ::link(temporary.c_str(), file.c_str()) : -1;
    const int link_error = errno;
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
    return true;
}

std::string random_hex(std::size_t size) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    std::vector<unsigned char> bytes(size);
    randombytes_buf(bytes.data(), bytes.size());
    std::string hex(2 * size + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
    sodium_memzero(bytes.data(), bytes.size());
    hex.pop_back();  // the terminating NUL
    return hex;
}

void require_private_file(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        fail("cannot read", file);
    }
    if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error(file.string() + " is not a regular file");
    }
    if ((info.st_mode & 077) != 0) {
        throw std::runtime_error(file.string() +
                                 " may be read by others; make it private with chmod 600");
    }
}

}  // namespace obrix::accounts
