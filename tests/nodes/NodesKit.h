#pragma once
// Child processes for the node and end-to-end tests: a redis-server on a free port and
// strikecell-server processes on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace nodetest {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

/// A port nothing listens on, of the given socket type.
inline int FreePort(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

/// The path of a program on PATH, or empty.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::filesystem::path p = std::filesystem::path(dirs.substr(at, end - at)) / name;
        if (access(p.c_str(), X_OK) == 0) return p.string();
        at = end + 1;
    }
    return {};
}

/// A child whose standard output (and error) the test reads; killed at the end.
class Child {
public:
    bool Start(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
        return rc == 0;
    }
    /// Reads the output until it holds `text` or `seconds` pass.
    bool WaitFor(const std::string& text, double seconds) {
        const auto start = Clock::now();
        // A quiet spell is not the end: a loaded machine can keep a starting child silent
        // for longer than one poll.
        while (output_.find(text) == std::string::npos) {
            if (Since(start) > seconds) return false;
            if (!Read(50) && pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;  // it ended: what it wrote is all there will be
                while (Read(0)) {
                }
                return output_.find(text) != std::string::npos;
            }
        }
        return true;
    }
    /// Sends `signal` and waits for the exit: its status, or -1 when killed by a signal.
    int Stop(int signal = SIGTERM) {
        if (pid_ <= 0) return -1;
        kill(pid_, signal);
        return Wait();
    }
    void Signal(int signal) {
        if (pid_ > 0) kill(pid_, signal);
    }
    /// Waits at most `seconds` for the child to end: its exit status, -1 when killed by a
    /// signal, -2 while it still runs.
    int WaitAtMost(double seconds) {
        const auto start = Clock::now();
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Since(start) > seconds) return -2;
            Read(20);
        }
        pid_ = -1;
        while (Read(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    /// Waits for the child to end on its own.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        while (Read(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Running() {
        if (pid_ <= 0) return false;
        return waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    const std::string& output() {
        Read(0);
        return output_;
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

private:
    // False at the end of the output or when nothing came within `ms`.
    bool Read(int ms) {
        pollfd p{out_, POLLIN, 0};
        if (out_ < 0 || poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

/// redis-server on a free loopback port, nothing kept on disk.
class RedisProcess {
public:
    static std::string Binary() { return FindProgram("redis-server"); }
    bool Start() {
        port_ = FreePort(SOCK_STREAM);
        return child_.Start({Binary(), "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                             "--appendonly", "no", "--dir", std::filesystem::temp_directory_path().string()}) &&
               child_.WaitFor("Ready to accept connections", 10.0);
    }
    int port() const { return port_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    int Stop() { return child_.Stop(SIGKILL); }
    const std::string& output() { return child_.output(); }

private:
    Child child_;
    int port_ = 0;
};

/// One strikecell-server process of one worker on a free loopback port, serving rooms from
/// its own in-process directory unless `config` names a shared one.
class ServerProcess {
public:
    bool Start(const std::string& binary, const std::string& config) {
        port_ = FreePort(SOCK_DGRAM);
        return child_.Start({binary, "--port", std::to_string(port_), "--workers", "1", "--bind", "127.0.0.1",
                             "--config", config}) &&
               child_.WaitFor("listening on", 10.0);
    }
    int port() const { return port_; }
    /// SIGTERM: the exit status (0 after a clean stop).
    int Stop() { return child_.Stop(SIGTERM); }
    bool Running() { return child_.Running(); }
    const std::string& output() { return child_.output(); }

private:
    Child child_;
    int port_ = 0;
};

}  // namespace nodetest
