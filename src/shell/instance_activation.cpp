#include "shell/instance_activation.h"

#include "shell/diagnostics.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

// A plain Unix-domain socket with a socket notifier: the activation needs a few bytes
// each way, and Qt's own local sockets would load Qt Network (and with it the proxy and
// Kerberos libraries) into every start.
namespace zova {
namespace {

const char kRequest[] = "raise\n";
const char kAnswer[] = "raised\n";
// A line longer than this is no request of ours.
constexpr std::size_t kLongestLine = 64;

char endpointPath[sizeof(sockaddr_un::sun_path)];  // plain storage: read by the exit handler

QString socketPath(const std::string& instanceKey)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QLatin1Char('/') + QString::fromStdString(instanceKey);
}

// The address of a socket file; false when the path does not fit.
bool addressOf(const QString& path, sockaddr_un& address)
{
    const QByteArray bytes = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

std::string lastError() { return std::strerror(errno); }

// One connection to the listening socket: reads a line, and a request from a process of
// this user raises the window.
class ActivationConnection : public QObject {
public:
    ActivationConnection(int fd, QPointer<QWidget> target, QObject* parent)
        : QObject(parent), fd_(fd), target_(std::move(target)), notifier_(fd, QSocketNotifier::Read, this)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &ActivationConnection::readSome);
    }
    ~ActivationConnection() override { ::close(fd_); }

private:
    void readSome()
    {
        char buffer[kLongestLine];
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (got > 0) line_.append(buffer, static_cast<std::size_t>(got));
        const auto end = line_.find('\n');
        if (end == std::string::npos && got > 0 && line_.size() < kLongestLine) return;
        if (end != std::string::npos && line_.substr(0, end + 1) == kRequest) {
            bringToFront(target_.data());
            (void)::send(fd_, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
        }
        notifier_.setEnabled(false);
        deleteLater();
    }

    int fd_;
    QPointer<QWidget> target_;
    QSocketNotifier notifier_;
    std::string line_;
};

// Waits until `fd` is ready for `events`, for up to `ms` milliseconds.
bool waitFor(int fd, short events, int ms)
{
    pollfd watch{fd, events, 0};
    int ready;
    while ((ready = ::poll(&watch, 1, ms)) < 0 && errno == EINTR) {}
    return ready > 0;
}

// One attempt to reach the listening copy: connected, asked, answered.
enum class Attempt { NotListening, Raised, NoAnswer };

Attempt askToRaise(const sockaddr_un& address, std::string& problem)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem = lastError();
        return Attempt::NotListening;
    }
    Attempt result = Attempt::NoAnswer;
    // A local connect either succeeds at once or fails (nobody listens, or the backlog is
    // full: both worth another try).
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        problem = lastError();
        result = Attempt::NotListening;
    } else if (!waitFor(fd, POLLOUT, 500) || ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) < 0) {
        problem = "the request could not be sent";
    } else {
        std::string answer;
        char buffer[kLongestLine];
        while (answer.find('\n') == std::string::npos && answer.size() < kLongestLine && waitFor(fd, POLLIN, 1000)) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        if (answer == kAnswer)
            result = Attempt::Raised;
        else
            problem = "no answer";
    }
    ::close(fd);
    return result;
}

}  // namespace

void bringToFront(QWidget* window)
{
    if (!window) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

bool listenForActivation(const std::string& instanceKey, QWidget* window)
{
    const QString path = socketPath(instanceKey);
    const auto fail = [&path](const std::string& why) {
        qCDebug(lcDiagnostics, "activation socket: cannot listen on %s (%s): a later copy cannot raise this one",
                qUtf8Printable(path), why.c_str());
        return false;
    };
    sockaddr_un address;
    if (!addressOf(path, address)) return fail("the path is too long");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(lastError());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A file left behind by a copy that ended without cleaning up. Only the copy that
        // stays gets here, so no live copy is listening on it.
        if (errno == EADDRINUSE) ::unlink(address.sun_path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const std::string why = lastError();
            ::close(fd);
            return fail(why);
        }
    }
    // Only this user may connect; nobody can before listen().
    if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        const std::string why = lastError();
        ::close(fd);
        ::unlink(address.sun_path);
        return fail(why);
    }
    std::memcpy(endpointPath, address.sun_path, sizeof endpointPath);

    QPointer<QWidget> target(window);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, window);
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd, target] {
        int client;
        while ((client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
            ucred peer{};
            socklen_t length = sizeof peer;
            if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
                qCDebug(lcDiagnostics, "activation socket: a process of another user connected; ignored");
                ::close(client);
                continue;
            }
            new ActivationConnection(client, target, notifier);
        }
    });
    return true;
}

void removeActivationEndpoint()
{
    if (endpointPath[0] != '\0') ::unlink(endpointPath);
}

bool requestActivation(const std::string& instanceKey, int waitMs, const std::function<bool()>& stillRunning)
{
    const QString path = socketPath(instanceKey);
    sockaddr_un address;
    if (!addressOf(path, address)) {
        qCDebug(lcDiagnostics, "activation socket: cannot reach %s (the path is too long)", qUtf8Printable(path));
        return false;
    }
    QDeadlineTimer deadline(waitMs);
    while (true) {
        std::string problem;
        const Attempt attempt = askToRaise(address, problem);
        if (attempt == Attempt::Raised) return true;
        if (attempt == Attempt::NoAnswer) {
            qCDebug(lcDiagnostics, "activation socket: %s did not answer the request to raise its window (%s)",
                    qUtf8Printable(path), problem.c_str());
            return false;
        }
        if (deadline.hasExpired() || (stillRunning && !stillRunning())) {
            qCDebug(lcDiagnostics, "activation socket: cannot reach %s (%s)", qUtf8Printable(path), problem.c_str());
            return false;
        }
        QThread::msleep(100);
    }
}

}  // namespace zova
