#include "accounts/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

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
