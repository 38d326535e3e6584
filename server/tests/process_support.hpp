// Runs the real obrix-server executable as a child process: to completion with some standard
// input, or in the background with its standard output read line by line and a signal to stop.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace obrix::testing {

struct Finished {
    int status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;   // the signal that killed it, if one did
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        int in[2], out[2], err[2];
        if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
            throw std::runtime_error("pipe failed");
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            std::vector<char*> args;
            for (const auto& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            std::vector<char*> vars;
            for (const auto& e : env)
                vars.push_back(const_cast<char*>(e.c_str()));
            vars.push_back(nullptr);
            ::execve(args[0], args.data(), vars.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {in_, out_, err_}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write_stdin(const std::string& text) {
        if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("write to child failed");
        }
    }
    void close_stdin() {
        ::close(in_);
        in_ = -1;
    }
    // One line of standard output, without its newline; empty at end of output.
    std::string read_line() {
        std::string line;
        char c;
        while (::read(out_, &c, 1) == 1) {
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }
    // One line of the log (standard error) if one comes within `wait`; none at its end.
    std::optional<std::string> read_error_line(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::string line;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{err_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char c;
            if (::read(err_, &c, 1) != 1) {
                return std::nullopt;
            }
            if (c == '\n') {
                return line;
            }
            line += c;
        }
    }
    // Stops reading the log, as a crashed log collector would: the child's writes to it fail.
    void close_stderr() {
        ::close(err_);
        err_ = -1;
    }
    void signal(int number) {
        if (pid_ > 0 && !ended_) {  // never a process id that running() has given back
            ::kill(pid_, number);
        }
    }
    pid_t pid() const { return pid_; }

    // False once the child has ended (its status is kept for wait()).
    bool running() {
        if (pid_ > 0 && !ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
        }
        return pid_ > 0 && !ended_;
    }

    Finished wait() {
        close_stdin_if_open();
        Finished finished;
        finished.out = drain(out_);
        finished.err = err_ >= 0 ? drain(err_) : std::string();
        if (!ended_) {
            ::waitpid(pid_, &status_, 0);
        }
        pid_ = -1;
        finished.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
        finished.signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
        return finished;
    }

private:
    void close_stdin_if_open() {
        if (in_ >= 0)
            close_stdin();
    }
    static std::string drain(int fd) {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, n);
        return text;
    }

    pid_t pid_ = -1;
    bool ended_ = false;  // reaped by running()
    int status_ = 0;
    int in_ = -1, out_ = -1, err_ = -1;
};

inline Finished run(const std::vector<std::string>& argv, const std::string& input,
                    const std::vector<std::string>& env) {
    ChildProcess child(argv, env);
    child.write_stdin(input);
    return child.wait();
}

}  // namespace obrix::testing
