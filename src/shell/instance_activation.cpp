#include "shell/instance_activation.h"

#include "shell/diagnostics.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <unistd.h>

#include <cstring>

namespace zova {
namespace {

const char kRequest[] = "raise\n";
const char kAnswer[] = "raised\n";

char endpointPath[512];  // plain storage: read by the exit handler, after Qt may be gone

QString socketPath(const std::string& instanceKey)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir + QLatin1Char('/') + QString::fromStdString(instanceKey);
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
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(instanceKey);
    if (!server->listen(path)) {
        // A file left behind by a copy that ended without cleaning up. Only the copy that
        // stays gets here, so no live copy is listening on it.
        QLocalServer::removeServer(path);
        if (!server->listen(path)) {
            qCDebug(lcDiagnostics, "activation socket: cannot listen on %s (%s): a later copy cannot raise this one",
                    qUtf8Printable(path), qUtf8Printable(server->errorString()));
            delete server;
            return false;
        }
    }
    const QByteArray bytes = path.toLocal8Bit();
    if (static_cast<size_t>(bytes.size()) < sizeof endpointPath) std::memcpy(endpointPath, bytes.constData(), bytes.size() + 1);

    QPointer<QWidget> target(window);
    QObject::connect(server, &QLocalServer::newConnection, server, [server, target] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, target] {
                if (!socket->canReadLine()) return;
                const QByteArray line = socket->readLine();
                if (line == kRequest) {
                    bringToFront(target.data());
                    socket->write(kAnswer);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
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
    QDeadlineTimer deadline(waitMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(500)) {
            socket.write(kRequest);
            socket.waitForBytesWritten(1000);
            while (!socket.canReadLine() && socket.waitForReadyRead(1000)) {
            }
            if (socket.canReadLine() && socket.readLine() == kAnswer) return true;
            qCDebug(lcDiagnostics, "activation socket: %s did not answer the request to raise its window (%s)",
                    qUtf8Printable(path), qUtf8Printable(socket.errorString()));
            return false;
        }
        if (deadline.hasExpired() || (stillRunning && !stillRunning())) {
            qCDebug(lcDiagnostics, "activation socket: cannot reach %s (%s)", qUtf8Printable(path),
                    qUtf8Printable(socket.errorString()));
            return false;
        }
        QThread::msleep(100);
    }
}

}  // namespace zova
