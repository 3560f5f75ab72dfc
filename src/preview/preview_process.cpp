/*
 * Runs the preview program as a child process and exchanges framed messages with it over its
 * standard input and output. Requests leave through send(); answers arrive in onOutput(), which
 * turns them into signals or hands them to waiting callbacks. process_ is the process in use, and
 * while it is null showPage() has to start one first. A process is let go either in onFinished(),
 * after it ended by itself, or in end(), which drops it without a signal.
 */
#include "preview/preview_process.h"

#include <QDir>
#include <QFileInfo>

namespace zova {

Q_LOGGING_CATEGORY(lcPreview, "zova.preview", QtCriticalMsg)

const char* const kPreviewProgramFileName = "zova-preview";

PreviewProcess::PreviewProcess(QStringList programFolders, QObject* parent)
    : QObject(parent), programFolders_(std::move(programFolders))
{}

// May block: up to three seconds for an orderly end, then up to three more after a kill.
PreviewProcess::~PreviewProcess() { end(3000); }

qint64 PreviewProcess::processId() const { return process_ != nullptr ? process_->processId() : 0; }

QString PreviewProcess::programPath() const
{
    for (const QString& folder : programFolders_) {
        const QFileInfo candidate(QDir(folder).filePath(QString::fromLatin1(kPreviewProgramFileName)));
        // A directory of that name, or a file without execute permission, is passed over and the
        // next folder is tried.
        if (candidate.isFile() && candidate.isExecutable()) return candidate.filePath();
    }
    return {};
}

bool PreviewProcess::start()
{
    const QString program = programPath();
    if (program.isEmpty()) {
        qCWarning(lcPreview).noquote() << "no" << kPreviewProgramFileName << "in"
                                       << programFolders_.join(QStringLiteral(", "));
        return false;
    }
    auto* process = new QProcess(this);
    process_ = process;
    // This state belongs to one process: leftover bytes would garble the new stream, and a
    // leftover told_ would silence the report of its end. sequence_ is not reset, so update
    // numbers are not reused after a restart.
    reader_ = PreviewFrameReader();
    told_ = false;
    ready_ = false;
    windowOpen_ = false;
    // What the browser says goes where the program's own messages go.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::readyReadStandardOutput, this, &PreviewProcess::onOutput);
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        // QProcess emits no finished() after a failed start, so that case has to be reported from
        // here.
        if (error == QProcess::FailedToStart)
            onFinished(process, QStringLiteral("the preview program does not start: ") + process->errorString(), true);
        // A crash or kill is told by finished(); write errors end in it too.
    });
    connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
        onFinished(process,
                   status == QProcess::CrashExit
                       ? QStringLiteral("the preview process ended abnormally: ") + process->errorString()
                       : QStringLiteral("the preview process ended with exit code %1").arg(exitCode),
                   false);
    });
    process->start(program, {}, QIODevice::ReadWrite | QIODevice::Unbuffered);
    // True says only that the launch was requested; a failed launch is reported by the error
    // handler above.
    return true;
}

bool PreviewProcess::showPage(const QByteArray& page)
{
    // A process that has told why it ends takes no more pages, even while it is still on
    // its way out: it is ended now and a new one starts.
    if (process_ != nullptr && told_) end(0);
    if (process_ == nullptr && !start()) return false;
    windowOpen_ = true;
    send(PreviewMessage::ShowPage, page);
    return true;
}

quint64 PreviewProcess::updateModule(const QByteArray& moduleText)
{
    if (!windowOpen_) return 0;
    // The number goes in front of the text, ended by one space: the first update is sent as "1 "
    // followed by the module's bytes.
    ++sequence_;
    send(PreviewMessage::UpdateModule, QByteArray::number(sequence_) + ' ' + moduleText);
    return sequence_;
}

void PreviewProcess::evaluate(const QString& script, std::function<void(const QByteArray&)> done)
{
    if (process_ == nullptr) {
        done("[null]");
        return;
    }
    // Answers carry no request id, so they are matched by order: with A and then B waiting, the
    // first Value goes to A. Each request must therefore add exactly one entry.
    evaluations_.append(std::move(done));
    send(PreviewMessage::Evaluate, script.toUtf8());
}

void PreviewProcess::send(PreviewMessage kind, const QByteArray& payload)
{
    // Written when the process has started; what is written before waits in QProcess.
    if (process_ != nullptr) process_->write(previewFrame(kind, payload));
}

void PreviewProcess::onOutput()
{
    if (process_ == nullptr) return;
    reader_.append(process_->readAllStandardOutput());
    // One read can bring several messages, so the loop runs until the reader has no further one.
    while (const std::optional<PreviewFrame> frame = reader_.next()) {
        switch (frame->kind) {
        case PreviewMessage::Ready: ready_ = true; break;
        case PreviewMessage::PageShown: emit pageShown(frame->payload == "1"); break;
        case PreviewMessage::ModulePainted: emit modulePainted(frame->payload.toULongLong()); break;
        case PreviewMessage::Value:
            if (!evaluations_.isEmpty()) evaluations_.takeFirst()(frame->payload);
            break;
        case PreviewMessage::WindowClosed:
            windowOpen_ = false;
            emit windowClosed();
            break;
        case PreviewMessage::Stopped:
            if (!told_) {
                // The first reason wins: later Stopped or CannotStart messages, and the process's
                // own end in onFinished(), then stay silent.
                told_ = true;
                windowOpen_ = false;
                emit stopped(QString::fromUtf8(frame->payload));
            }
            break;
        case PreviewMessage::CannotStart:
            if (!told_) {
                told_ = true;
                windowOpen_ = false;
                emit cannotStart(QString::fromUtf8(frame->payload));
            }
            break;
        default:
            qCWarning(lcPreview) << "the preview process sent a message of unknown kind" << int(frame->kind);
            break;
        }
    }
    if (reader_.broken()) {
        qCWarning(lcPreview) << "the preview process's messages are broken; it is ended";
        process_->kill();
    }
}

void PreviewProcess::onFinished(QProcess* process, const QString& reason, bool neverStarted)
{
    // Ignores a process that is no longer the current one.
    if (process != process_) return;
    // Messages it sent before it ended come first.
    onOutput();
    process_ = nullptr;
    process->deleteLater();
    // Copied before the callbacks run, because one that shows a page starts a new process, and
    // that resets told_.
    const bool wasTold = told_;
    windowOpen_ = false;
    auto pending = std::exchange(evaluations_, {});
    for (const auto& done : pending)
        done("[null]");
    qCWarning(lcPreview).noquote() << reason;
    if (wasTold) return;
    // A process that ends before it is ready is no preview program that can run here.
    if (neverStarted || !ready_)
        emit cannotStart(reason);
    else
        emit stopped(reason);
}

void PreviewProcess::end(int waitMs)
{
    QProcess* process = process_;
    if (process == nullptr) return;
    // No message about this end.
    process_ = nullptr;
    windowOpen_ = false;
    // Waiting below can itself emit finished(), which would otherwise reach onFinished().
    disconnect(process, nullptr, this, nullptr);
    process->closeWriteChannel();
    // With a wait of 0, as showPage() passes, a process still running is killed at once.
    if (process->waitForFinished(waitMs)) {
        qCWarning(lcPreview).noquote()
            << (process->exitStatus() == QProcess::NormalExit
                    ? QStringLiteral("the preview process ended with exit code %1").arg(process->exitCode())
                    : QStringLiteral("the preview process ended abnormally at the end: ") + process->errorString());
    } else {
        qCWarning(lcPreview) << "the preview process did not end in time; it is killed";
        process->kill();
        process->waitForFinished(3000);
    }
    delete process;
}

}  // namespace zova
