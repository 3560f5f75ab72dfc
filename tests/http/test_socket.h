// The few socket calls the local test servers make, on both systems (Winsock on
// Windows), and setting the environment of the test process.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <stdlib.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#endif

#include <cstddef>
#include <mutex>
#include <string>

namespace zova::test::sockets {

#ifdef _WIN32
using Socket = SOCKET;
inline const Socket kNoSocket = INVALID_SOCKET;
inline void closeSocket(Socket s) { ::closesocket(s); }
inline int pollSockets(pollfd* fds, int count, int ms) { return ::WSAPoll(fds, static_cast<ULONG>(count), ms); }
// Windows raises no signal when the peer has gone, so send needs no flag.
constexpr int kNoSignal = 0;
constexpr int kShutBoth = SD_BOTH;
// Winsock must be started before any other socket call. The once flag makes repeated calls from
// several threads harmless.
inline void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}
inline void setVariable(const char* name, const char* value) { _putenv_s(name, value); }
// On Windows an empty value removes the variable, so setVariable with "" removes it there too,
// while elsewhere it leaves an empty variable.
inline void unsetVariable(const char* name) { _putenv_s(name, ""); }
inline void makeNonBlocking(Socket s) {
    u_long yes = 1;
    ::ioctlsocket(s, FIONBIO, &yes);
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
inline void closeSocket(Socket s) { ::close(s); }
inline int pollSockets(pollfd* fds, int count, int ms) { return ::poll(fds, static_cast<nfds_t>(count), ms); }
// Without this flag, sending to a closed connection would raise SIGPIPE and by default end the
// test process; with it, send just returns an error.
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutBoth = SHUT_RDWR;
inline void start() {}
inline void setVariable(const char* name, const char* value) { ::setenv(name, value, 1); }
inline void unsetVariable(const char* name) { ::unsetenv(name); }
// Reads the current flags first, so that the others stay set.
inline void makeNonBlocking(Socket s) { ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK); }
#endif

// False on a timeout and also when polling fails. True does not promise data: a closed connection
// counts as readable, and the following receive then returns 0. On a listening socket it means
// that a connection is waiting.
inline bool readable(Socket s, int ms) {
    pollfd p{};
    p.fd = s;
    p.events = POLLIN;
    return pollSockets(&p, 1, ms) > 0;
}

// Returns the number of bytes, 0 when the peer has closed, negative on an error. The length is
// passed as int, so size must fit one.
inline long receiveSome(Socket s, char* buffer, std::size_t size) {
    return static_cast<long>(::recv(s, buffer, static_cast<int>(size), 0));
}

// May send fewer bytes than asked, so callers loop until all are gone.
inline long sendSome(Socket s, const char* data, std::size_t size) {
    return static_cast<long>(::send(s, data, static_cast<int>(size), kNoSignal));
}

inline sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    return address;
}

// A socket bound to 127.0.0.1 at a free port, listening with `backlog` unless it is
// negative; kNoSocket when that fails.
inline Socket boundSocket(int backlog, int& port) {
    // Every server socket comes through here, which starts Winsock before the first call.
    start();
    const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNoSocket) return s;
    // Port 0 lets the system choose a free port. With a negative backlog the port is taken but
    // nobody listens, so connections to it are not accepted.
    sockaddr_in address = loopback(0);
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (backlog >= 0 && ::listen(s, backlog) != 0)) {
        closeSocket(s);
        return kNoSocket;
    }
    // Only now is the chosen port known. The caller's port is written on success alone.
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

// Starts connecting to 127.0.0.1:port without waiting for the connection.
inline Socket connectWithoutWaiting(int port) {
    const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNoSocket) return s;
    // Must come before connect, which would otherwise wait. The result of connect is ignored,
    // since "in progress" is reported as an error; the socket returned may still be unconnected.
    // There is no start() here, so on Windows it must have run before.
    makeNonBlocking(s);
    sockaddr_in address = loopback(port);
    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return s;
}

}  // namespace zova::test::sockets
