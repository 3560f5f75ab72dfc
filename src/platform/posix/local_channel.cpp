// A Unix-domain socket file, owner-only, in the user's runtime folder; the peer's user is
// checked with SO_PEERCRED.
#include "platform/local_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zova::platform {
namespace {

char lastAddress[sizeof(sockaddr_un::sun_path)];  // plain storage: read by an exit handler

std::string lastError() { return std::strerror(errno); }

// The address of a socket file; false when the path does not fit.
bool addressOf(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Waits until `fd` is ready for `events`, for up to `ms` milliseconds.
bool waitFor(int fd, short events, int ms)
{
    pollfd watch{fd, events, 0};
    int ready;
    while ((ready = ::poll(&watch, 1, ms)) < 0 && errno == EINTR) {}
    return ready > 0;
}

// Reads up to a line feed, kLocalLineLimit bytes, the peer's end or `ms` without data.
std::string readLine(int fd, int ms)
{
    std::string line;
    char buffer[kLocalLineLimit];
    while (line.find('\n') == std::string::npos && line.size() < kLocalLineLimit && waitFor(fd, POLLIN, ms)) {
        const ssize_t got = ::read(fd, buffer, kLocalLineLimit - line.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    const auto end = line.find('\n');
    if (end != std::string::npos) line.resize(end + 1);
    return line;
}

// A client has this long to send its line.
constexpr int kClientLineMs = 1000;

}  // namespace

std::string localChannelAddress(const std::string& folder, const std::string& name) { return folder + "/" + name; }

struct LocalListener::State {
    int fd = -1;
    int wake[2] = {-1, -1};
    std::string path;
    Handler handler;
    std::thread thread;

    void serve()
    {
        while (true) {
            pollfd watch[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(watch, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (watch[1].revents != 0) return;
            int client;
            while ((client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
                ucred peer{};
                socklen_t length = sizeof peer;
                if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid()) {
                    const std::string answer = handler(readLine(client, kClientLineMs));
                    if (!answer.empty()) (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                }
                ::close(client);
            }
        }
    }
};

LocalListener::LocalListener(const std::string& address, Handler handler) : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.handler = std::move(handler);
    sockaddr_un socketAddress;
    if (!addressOf(address, socketAddress)) {
        problem_ = "the path is too long";
        return;
    }
    s.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0) {
        problem_ = lastError();
        return;
    }
    const auto* raw = reinterpret_cast<const sockaddr*>(&socketAddress);
    if (::bind(s.fd, raw, sizeof socketAddress) != 0) {
        // A file left behind by a listener that ended without cleaning up. Only the
        // copy that stays listens, so no live listener is on it.
        if (errno == EADDRINUSE) ::unlink(socketAddress.sun_path);
        if (::bind(s.fd, raw, sizeof socketAddress) != 0) {
            problem_ = lastError();
            return;
        }
    }
    s.path = address;
    // Only this user may connect; nobody can before listen().
    if (::chmod(socketAddress.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(s.fd, 8) != 0 ||
        ::pipe2(s.wake, O_CLOEXEC) != 0) {
        problem_ = lastError();
        return;
    }
    std::memcpy(lastAddress, socketAddress.sun_path, sizeof lastAddress);
    s.thread = std::thread([&s] { s.serve(); });
}

LocalListener::~LocalListener()
{
    State& s = *state_;
    if (s.thread.joinable()) {
        (void)::write(s.wake[1], "x", 1);
        s.thread.join();
    }
    for (const int fd : {s.fd, s.wake[0], s.wake[1]})
        if (fd >= 0) ::close(fd);
    if (!s.path.empty()) {
        ::unlink(s.path.c_str());
        if (s.path == lastAddress) lastAddress[0] = '\0';
    }
}

void removeLocalListenerAddress()
{
    if (lastAddress[0] != '\0') ::unlink(lastAddress);
}

LocalAsk askLocalListener(const std::string& address, std::string_view line, int answerMs, std::string& answer,
                          std::string& problem)
{
    sockaddr_un socketAddress;
    if (!addressOf(address, socketAddress)) {
        problem = "the path is too long";
        return LocalAsk::NotListening;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem = lastError();
        return LocalAsk::NotListening;
    }
    LocalAsk result = LocalAsk::NoAnswer;
    // A local connect either succeeds at once or fails (nobody listens, or the backlog is
    // full: both worth another try).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0) {
        problem = lastError();
        result = LocalAsk::NotListening;
    } else if (!waitFor(fd, POLLOUT, 500) || ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) {
        problem = "the request could not be sent";
    } else {
        answer = readLine(fd, answerMs);
        if (answer.empty())
            problem = "no answer";
        else
            result = LocalAsk::Answered;
    }
    ::close(fd);
    return result;
}

}  // namespace zova::platform
