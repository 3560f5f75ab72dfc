#include "shell/instance_activation.h"

#include "platform/local_channel.h"
#include "shell/diagnostics.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <memory>
#include <string>

// The activation goes over the system's local channel (platform/local_channel.h), which
// only the same user can reach: a few bytes each way, without Qt's own local sockets,
// which would load Qt Network (and with it the proxy and Kerberos libraries) into every
// start.
namespace zova {
namespace {

const char kRequest[] = "raise\n";
const char kAnswer[] = "raised\n";

QString channelAddress(const std::string& instanceKey)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return QString::fromStdString(platform::localChannelAddress(QFile::encodeName(dir).toStdString(), instanceKey));
}

// Keeps the listener as long as the window lives.
class ListenerHolder : public QObject {
public:
    ListenerHolder(std::unique_ptr<platform::LocalListener> listener, QObject* parent)
        : QObject(parent), listener_(std::move(listener))
    {}

private:
    std::unique_ptr<platform::LocalListener> listener_;
};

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
    const QString address = channelAddress(instanceKey);
    QPointer<QWidget> target(window);
    // Runs on the listener's thread: the window is raised on its own thread.
    auto listener = std::make_unique<platform::LocalListener>(
        QFile::encodeName(address).toStdString(), [target](const std::string& line) -> std::string {
            if (line != kRequest) return {};
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [target] { bringToFront(target.data()); }, Qt::QueuedConnection);
            return kAnswer;
        });
    if (!listener->listening()) {
        qCDebug(lcDiagnostics, "activation socket: cannot listen on %s (%s): a later copy cannot raise this one",
                qUtf8Printable(address), listener->problem().c_str());
        return false;
    }
    new ListenerHolder(std::move(listener), window);
    return true;
}

void removeActivationEndpoint() { platform::removeLocalListenerAddress(); }

bool requestActivation(const std::string& instanceKey, int waitMs, const std::function<bool()>& stillRunning)
{
    const QString address = channelAddress(instanceKey);
    const std::string channel = QFile::encodeName(address).toStdString();
    QDeadlineTimer deadline(waitMs);
    while (true) {
        std::string problem;
        std::string answer;
        const platform::LocalAsk attempt = platform::askLocalListener(channel, kRequest, 1000, answer, problem);
        if (attempt == platform::LocalAsk::Answered && answer == kAnswer) return true;
        if (attempt != platform::LocalAsk::NotListening) {
            qCDebug(lcDiagnostics, "activation socket: %s did not answer the request to raise its window (%s)",
                    qUtf8Printable(address), answer.empty() ? problem.c_str() : "no answer");
            return false;
        }
        if (deadline.hasExpired() || (stillRunning && !stillRunning())) {
            qCDebug(lcDiagnostics, "activation socket: cannot reach %s (%s)", qUtf8Printable(address), problem.c_str());
            return false;
        }
        QThread::msleep(100);
    }
}

}  // namespace zova
