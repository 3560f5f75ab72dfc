// The program's side of the preview process, zova-preview: the preview window and its
// browser engine run there, never in the program (which then never loads Qt WebEngine).
// The process is started at the first preview and again after it ended.
#pragma once

#include "preview/preview_channel.h"

#include <QLoggingCategory>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace zova {

// Why a preview could not be shown ("zova.preview"; quiet unless switched on with Qt's
// logging rules, e.g. QT_LOGGING_RULES="zova.preview=true").
Q_DECLARE_LOGGING_CATEGORY(lcPreview)

// The preview program's file name.
extern const char* const kPreviewProgramFileName;

class PreviewProcess : public QObject {
    Q_OBJECT
public:
    // `programFolders`: the folders the preview program is looked for in, first one first.
    // The program's entry names them: the folder of the file that holds the program (the
    // unpacked kernel library, or the program started directly), and for the program
    // started directly the folder it was built in.
    explicit PreviewProcess(QStringList programFolders, QObject* parent = nullptr);
    ~PreviewProcess() override;

    // Where the next process start looks for the preview program.
    void setProgramFolders(const QStringList& folders) { programFolders_ = folders; }
    const QStringList& programFolders() const { return programFolders_; }

    // Shows `page` (a whole GBK document): in a new window, or, while one is open, the open
    // window rewritten and brought to the front. Starts the process when it does not run,
    // or when the running one has told that it ends.
    // False when the preview program is not in any folder; the process failing to start
    // later is told by cannotStart().
    bool showPage(const QByteArray& page);
    // Puts `moduleText` (GBK) into the open window's page in place. Returns its sequence
    // number, which modulePainted() gives back once it is on screen; 0 when no window is open.
    quint64 updateModule(const QByteArray& moduleText);
    // Runs `script` in the open window's page; `done` gets the result as a JSON array of
    // one value ("[null]" without a window). For tests and benchmarks.
    void evaluate(const QString& script, std::function<void(const QByteArray&)> done);

    // The sequence number of the latest updateModule(); 0 before the first.
    quint64 latestUpdate() const { return sequence_; }

    // A preview window is open (shown and not closed, its process running).
    bool windowOpen() const { return windowOpen_; }
    // The running process's id, or 0.
    qint64 processId() const;

    // Ends the process the orderly way: the channel is closed, and the process ends with
    // exit code 0 once the browser has shut down. Past `waitMs` it is killed.
    void end(int waitMs);

signals:
    // The page of the latest showPage() has loaded in the browser.
    void pageShown(bool ok);
    // The module of updateModule() with this sequence number is on screen. A module
    // replaced before it was painted is not reported.
    void modulePainted(quint64 sequence);
    // The designer closed the preview window.
    void windowClosed();
    // The preview cannot run here: the preview program does not start or ends before it is
    // ready, or the browser's helper program is missing. `reason` is for the log.
    void cannotStart(const QString& reason);
    // The preview's browser or process stopped while it ran (a crash, a kill, an abort of the
    // engine); the window is gone. `reason` is for the log.
    void stopped(const QString& reason);

private:
    bool start();
    void send(PreviewMessage kind, const QByteArray& payload);
    void onOutput();
    void onFinished(QProcess* process, const QString& reason, bool neverStarted);

    QString programPath() const;

    QStringList programFolders_;
    QProcess* process_ = nullptr;
    PreviewFrameReader reader_;
    bool windowOpen_ = false;
    // Set once the designer has been told why the current process ends.
    bool told_ = false;
    // The process has said it runs.
    bool ready_ = false;
    quint64 sequence_ = 0;
    QList<std::function<void(const QByteArray&)>> evaluations_;
};

}  // namespace zova
