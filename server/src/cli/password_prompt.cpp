#include "cli/password_prompt.hpp"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <istream>
#include <ostream>

#include "cli/flags.hpp"

namespace obrix::cli {
namespace {

std::string read_line(std::istream& in) {
    std::string line;
    if (!std::getline(in, line)) {
        throw UsageError("no password on standard input");
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Turns terminal echo off for as long as it lives.
class EchoOff {
public:
    EchoOff() {
        if (::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_ = false;
};

}  // namespace

void wipe(std::string& secret) {
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

std::string read_new_password(bool from_stdin, std::istream& in, std::ostream& prompt) {
    if (from_stdin || !::isatty(STDIN_FILENO)) {
        return read_line(in);
    }
    EchoOff echo_off;
    prompt << "New password: " << std::flush;
    std::string first = read_line(in);
    prompt << "\nAgain: " << std::flush;
    std::string second = read_line(in);
    prompt << std::endl;
    const bool same = first == second;
    wipe(second);
    if (!same) {
        wipe(first);
        throw UsageError("the two passwords differ");
    }
    return first;
}

}  // namespace obrix::cli
