#include "cli/password_prompt.hpp"

#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <istream>
#include <iterator>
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

// The terminal's settings before echo went off, for the signal handler below; one prompt at a
// time, so one copy.
termios saved_terminal{};

// A signal that ends the process while echo is off (Ctrl-C at the prompt) would skip every
// destructor and leave the terminal blind: put the settings back, then die of the signal as
// if nothing had been caught. tcsetattr, signal and raise are async-signal-safe.
extern "C" void restore_echo_and_die(int signal_number) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Turns terminal echo off for as long as it lives, and on again if a signal ends the process.
class EchoOff {
public:
    EchoOff() {
        if (::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
            return;
        }
        struct sigaction restore {};
        restore.sa_handler = restore_echo_and_die;
        sigemptyset(&restore.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &restore, &previous_[i]);
        }
        handling_ = true;
        termios quiet = saved_terminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff() {
        if (active_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_terminal);
        }
        for (std::size_t i = 0; handling_ && i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    struct sigaction previous_[std::size(kEndingSignals)]{};
    bool handling_ = false;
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
