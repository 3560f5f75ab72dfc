#include "test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace zova::shelltest {

PageServer::PageServer(int port, bool silent) : silent_(silent)
{
    // Close-on-exec keeps the socket out of processes started by Child, which would otherwise hold
    // the port open after the server is gone.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    // Allows a fixed port to be bound again while connections of an earlier server are still in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    // With port 0 the system picks the number at bind, so it is read back here for base().
    port_ = ntohs(address.sin_port);
    // Last step, so the thread finds the listening socket ready.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

PageServer::~PageServer()
{
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    {
        std::lock_guard lock(mutex_);
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    acceptor_.join();
    for (std::thread& worker : workers_)
        worker.join();
    ::close(listenFd_);
}

void PageServer::setPage(const std::string& target, const std::string& body)
{
    // Connection threads look pages up at the same time. A second page for the same target
    // replaces the first from the next request on.
    std::lock_guard lock(mutex_);
    pages_[target] = body;
}

std::vector<std::string> PageServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

bool PageServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    return waitUntil([&] { return requests().size() >= count; }, timeout);
}

bool PageServer::waitForAnswers(std::size_t count, std::chrono::milliseconds timeout) const
{
    return waitUntil([&] { return static_cast<std::size_t>(answers_.load()) >= count; }, timeout);
}

// Cuts out what lies between the first two spaces: "GET /a?b=1 HTTP/1.1" gives "/a?b=1". With
// fewer than two spaces the result is empty.
std::string PageServer::targetOf(const std::string& requestHead)
{
    const auto first = requestHead.find(' ');
    if (first == std::string::npos) return {};
    const auto second = requestHead.find(' ', first + 1);
    if (second == std::string::npos) return {};
    return requestHead.substr(first + 1, second - first - 1);
}

void PageServer::acceptLoop()
{
    while (!stopping_) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (stopping_) return;
            continue;
        }
        ++connections_;
        // Held over both steps, and the socket is listed before its thread starts, so the thread's
        // clean-up finds the entry to remove.
        std::lock_guard lock(mutex_);
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { serve(fd); });
    }
}

void PageServer::serve(int fd)
{
    struct Closer {
        PageServer* server;
        int fd;
        ~Closer()
        {
            std::lock_guard lock(server->mutex_);
            std::erase(server->openFds_, fd);
            ::close(fd);
        }
    } closer{this, fd};

    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<size_t>(n));
    }
    if (head.find("\r\n\r\n") == std::string::npos) return;
    std::optional<std::string> page;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(head);
        const auto found = pages_.find(targetOf(head));
        if (found != pages_.end()) page = found->second;
    }
    if (silent_) {
        // Hold the connection open until the client gives up or the server stops.
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {}
        return;
    }
    const std::string body = page ? *page : std::string("not found");
    std::string answer = std::string(page ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                         "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                         "\r\nConnection: close\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < answer.size()) {
        const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) {}
    ++answers_;
}

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& extraEnvironment, const std::string& outputFile)
{
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    for (const std::string& extra : extraEnvironment) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        envStrings.push_back(extra);
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ < 0) throw std::runtime_error("cannot start " + program);
}

Child::~Child()
{
    // False once the exit was collected, so no signal goes to a pid the system may have reused.
    // The wait after the kill collects the process and leaves no zombie.
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitFor(std::chrono::seconds(10));
    }
}

bool Child::running()
{
    // The system hands out an exit status only once, so it is kept here for later calls.
    if (status_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = status;
        return false;
    }
    // Zero means still running; an error from waitpid counts as not running.
    return r == 0;
}

std::optional<int> Child::waitFor(std::chrono::milliseconds timeout)
{
    waitUntil([this] { return !running(); }, timeout);
    // This is the raw wait status, to be read with WIFEXITED and WEXITSTATUS; it is empty after a
    // time-out.
    return status_;
}

TempDir::TempDir()
{
    // mkdtemp writes the final name over the six X in place, so it needs a string of its own.
    std::string pattern = (std::filesystem::temp_directory_path() / "zova-shell-test.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failures without throwing, as a destructor must not
    // throw.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as empty, so a log can be polled before anything is in
    // it.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Tested before the deadline, so the condition is tried at least once even with a time-out
        // of zero.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

namespace {
// Each process's parent, from /proc: the children of every process.
std::multimap<pid_t, pid_t> childrenByParent()
{
    std::multimap<pid_t, pid_t> children;
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent) children.emplace(parent, std::stoi(entry->d_name));
    }
    if (dir) ::closedir(dir);
    return children;
}
}  // namespace

std::set<pid_t> childrenOf(pid_t parent)
{
    const auto children = childrenByParent();
    std::set<pid_t> found;
    for (auto [it, end] = children.equal_range(parent); it != end; ++it)
        found.insert(it->second);
    return found;
}

std::set<pid_t> descendantsOf(pid_t root)
{
    const auto children = childrenByParent();
    std::set<pid_t> found;
    std::vector<pid_t> open{root};
    while (!open.empty()) {
        const pid_t p = open.back();
        open.pop_back();
        for (auto [it, end] = children.equal_range(p); it != end; ++it) {
            if (found.insert(it->second).second) open.push_back(it->second);
        }
    }
    return found;
}

}  // namespace zova::shelltest
