// zova-preview: the preview window in a process of its own. The program starts it at its
// first preview and talks to it over its standard input and output (preview_channel.h).
// Whatever happens to the browser here (its helper program missing, a crash, an abort of
// the engine) ends this process only: the program and everything typed in it stay.
//
// The process ends with exit code 0 when its input ends (the program closed the channel,
// or the program is gone), and at once when the program ends (endWithParent).
#include "platform/standard_channel.h"
#include "preview/preview_channel.h"
#include "preview/preview_window.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLibraryInfo>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zova {
namespace {

// Exit codes of the ends the program is told of by a message first.
constexpr int kBrowserStoppedStatus = 1;
constexpr int kCannotStartStatus = 3;

// Where the engine looks for its helper program: only QTWEBENGINEPROCESS_PATH when that is
// set, else Qt's folder of helper programs, then this program's own folder. The engine ends
// the whole process when it finds none, so this process asks first.
QString helperProblem()
{
    const QString name = QStringLiteral("QtWebEngineProcess");
    const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    const QStringList candidates =
        !fromEnvironment.isEmpty()
            ? QStringList{fromEnvironment}
            : QStringList{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QLatin1Char('/') + name,
                          QCoreApplication::applicationDirPath() + QLatin1Char('/') + name};
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) return {};
    }
    return QStringLiteral("the browser's helper program is missing (looked for %1)")
        .arg(candidates.join(QStringLiteral(", ")));
}

// Reads the program's messages on a thread of its own (the reads wait), and hands each one
// to the main thread.
class ChannelReader : public QThread {
    Q_OBJECT
public:
    explicit ChannelReader(int descriptor) : descriptor_(descriptor) {}

signals:
    void received(char kind, const QByteArray& payload);
    void ended();

protected:
    void run() override
    {
        QFile input;
        if (input.open(descriptor_, QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            // A read waits for as many bytes as it asks for, so it asks for no more than
            // the reader wants: the next length, then the rest of that message.
            PreviewFrameReader reader;
            for (;;) {
                while (const std::optional<PreviewFrame> frame = reader.next())
                    emit received(static_cast<char>(frame->kind), frame->payload);
                if (reader.broken()) {
                    std::fprintf(stderr, "zova-preview: the program's messages are broken\n");
                    break;
                }
                const qsizetype wanted = reader.bytesWanted();
                const QByteArray bytes = readExactly(input, wanted);
                if (bytes.size() < wanted) break;  // end of input, or the channel failed
                reader.append(bytes);
            }
        }
        emit ended();
    }

private:
    static QByteArray readExactly(QFile& input, qsizetype size)
    {
        QByteArray bytes;
        while (bytes.size() < size) {
            const QByteArray part = input.read(size - bytes.size());
            if (part.isEmpty()) break;
            bytes += part;
        }
        return bytes;
    }

    int descriptor_;
};

class PreviewProcessMain : public QObject {
    Q_OBJECT
public:
    explicit PreviewProcessMain(int outputDescriptor)
    {
        if (!output_.open(outputDescriptor, QIODevice::WriteOnly | QIODevice::Unbuffered))
            std::fprintf(stderr, "zova-preview: no channel to the program\n");
    }

    void send(PreviewMessage kind, const QByteArray& payload = {})
    {
        output_.write(previewFrame(kind, payload));
        output_.flush();
    }

    void onMessage(char kind, const QByteArray& payload)
    {
        switch (static_cast<PreviewMessage>(kind)) {
        case PreviewMessage::ShowPage: showPage(payload); break;
        case PreviewMessage::UpdateModule: updateModule(payload); break;
        case PreviewMessage::Evaluate: evaluate(payload); break;
        default: std::fprintf(stderr, "zova-preview: a message of unknown kind %d\n", int(kind)); break;
        }
    }

private:
    void showPage(const QByteArray& page)
    {
        PreviewWindow* window = windows_.open(page);
        if (window == watched_) return;
        watched_ = window;
        connect(window, &PreviewWindow::pageLoaded, this,
                [this](bool ok) { send(PreviewMessage::PageShown, ok ? "1" : "0"); });
        connect(window, &PreviewWindow::modulePainted, this,
                [this](quint64 sequence) { send(PreviewMessage::ModulePainted, QByteArray::number(sequence)); });
        connect(window, &QObject::destroyed, this, [this] {
            if (!stopping_) send(PreviewMessage::WindowClosed);
        });
        connect(window, &PreviewWindow::browserStopped, this, [this](const QString& reason) {
            // A page whose browser is gone shows nothing: say so once, and end. The
            // engine may report the same end more than once.
            if (stopping_) return;
            stopping_ = true;
            send(PreviewMessage::Stopped, reason.toUtf8());
            QCoreApplication::exit(kBrowserStoppedStatus);
        });
    }

    void updateModule(const QByteArray& payload)
    {
        PreviewWindow* window = windows_.current();
        const qsizetype space = payload.indexOf(' ');
        if (window == nullptr || space < 0) return;
        window->updateModule(payload.mid(space + 1), payload.left(space).toULongLong());
    }

    void evaluate(const QByteArray& script)
    {
        PreviewWindow* window = windows_.current();
        if (window == nullptr) {
            send(PreviewMessage::Value, "[null]");
            return;
        }
        window->view()->page()->runJavaScript(QString::fromUtf8(script), [this](const QVariant& value) {
            send(PreviewMessage::Value,
                 QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact));
        });
    }

    QFile output_;
    // The window open when the process ends goes with this object, before the application.
    PreviewWindowPlace windows_;
    QPointer<PreviewWindow> watched_;
    bool stopping_ = false;
};

}  // namespace
}  // namespace zova

int main(int argc, char** argv)
{
    using namespace zova;
    platform::StandardChannel channel;
    if (!platform::takeStandardChannel(channel)) {
        std::fprintf(stderr, "zova-preview: no channel to the program: %s\n", std::strerror(errno));
        return 2;
    }
    platform::endWithParent();

    // The engine takes custom schemes only before it starts, and shares its OpenGL contexts
    // with Qt's own.
    registerPreviewScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    PreviewProcessMain preview(channel.output);
    const QString problem = helperProblem();
    if (!problem.isEmpty()) {
        preview.send(PreviewMessage::CannotStart, problem.toUtf8());
        return kCannotStartStatus;
    }

    preview.send(PreviewMessage::Ready);
    // Never deleted: at an end other than the end of the input it still waits in a read.
    auto* reader = new ChannelReader(channel.input);
    QObject::connect(reader, &ChannelReader::received, &preview, &PreviewProcessMain::onMessage);
    QObject::connect(reader, &ChannelReader::ended, &app, [] { QCoreApplication::exit(0); });
    reader->start();

    return QApplication::exec();
}

#include "preview_main.moc"
