// Helpers of the shell tests: a recording HTTP server on 127.0.0.1, child processes,
// temporary folders and files.
#pragma once

#include "support/texts.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zova::shelltest {

using testing::gbk;

// A server that records each request head byte for byte and answers by request target.
// A target without an answer gets 404; with `silent` set it accepts and never answers.
class PageServer {
public:
    // port 0 picks a free port. Throws std::runtime_error when it cannot listen.
    explicit PageServer(int port = 0, bool silent = false);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // The UTF-8 page answered for a target such as "/forum.php?mod=viewthread&tid=4".
    void setPage(const std::string& target, const std::string& body);

    std::vector<std::string> requests() const;
    int connections() const { return connections_.load(); }
    // Waits until `count` requests have arrived (true) or `timeout` passed (false).
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until `count` requests have been answered completely.
    bool waitForAnswers(std::size_t count, std::chrono::milliseconds timeout) const;

    static std::string targetOf(const std::string& requestHead);

private:
    void acceptLoop();
    void serve(int fd);

    bool silent_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> answers_{0};
    mutable std::mutex mutex_;
    std::map<std::string, std::string> pages_;
    std::vector<std::string> requests_;
    std::vector<int> openFds_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// A child process started with posix_spawn; killed (SIGKILL) on destruction if running.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& extraEnvironment = {}, const std::string& outputFile = "/dev/null");
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the exit; the wait status when it ended within `timeout`.
    std::optional<int> waitFor(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// Runs a command line and returns what it printed.
std::string commandOutput(const std::string& command);

// Polls `condition` every 50 ms until it holds (true) or `timeout` passed (false).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// The processes whose parent is `parent`, and those below `root` at any depth, as /proc
// tells them now.
std::set<pid_t> childrenOf(pid_t parent);
std::set<pid_t> descendantsOf(pid_t root);

}  // namespace zova::shelltest
