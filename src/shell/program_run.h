// One run of the program: what the program keeps from its start to its end and its commands
// share, in one object instead of program-wide variables. The program's main line
// (program.cpp) makes it once the application object exists, before the main window, and
// hands it to the commands; the orderly end (ending.h) ends it after the message loop and
// before the windows and the application object are taken down. Tests make their own.
#pragma once

#include "preview/live_preview_server.h"
#include "shell/update_notice.h"
#include "shell/workers.h"
#include "text/text.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace zova {

// The preview command's own part of the run (its preview process), defined by the build's preview command:
// preview_command.cpp with the browser engine, preview_command_browser.cpp without.
class PreviewState;

class ProgramRun {
public:
    // `previewFolders`: where the preview program is looked for, first folder first (a
    // build without the browser engine looks for none). `serverBase`: the base address of
    // the template and version server.
    explicit ProgramRun(QStringList previewFolders = {}, Text serverBase = {});
    // Ends the run if end() has not.
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    const Text& serverBase() const { return serverBase_; }
    // The background jobs (the update notice, the template download).
    Workers& workers() { return workers_; }
    // The link of the last version notice, written by the update notice's worker.
    UpdateLink& updateLink() { return updateLink_; }
    // The server of the live preview in the system's browser (started at its first use).
    LivePreviewServer& browserPreview() { return browserPreview_; }
    PreviewState& preview() { return *preview_; }
    // The page the preview shows: that of the latest preview command, with the module of
    // the latest update of the open preview; empty until the first preview.
    Text& previewPage() { return previewPage_; }
    // The wait of the live previews for the window's settings to settle (preview_command.h);
    // made at the first change that a live preview follows, a child of the main window.
    QPointer<QTimer>& liveTimer() { return liveTimer_; }

    // Stops the workers (a fraction of a second), ends the preview process the orderly way
    // (a second or two) and stops the live preview's server. Calling it again does nothing.
    void end();
    bool ended() const { return ended_; }

private:
    struct PreviewStateDeleter {
        void operator()(PreviewState* state) const;
    };

    Text serverBase_;
    UpdateLink updateLink_;
    Workers workers_;
    LivePreviewServer browserPreview_;
    std::unique_ptr<PreviewState, PreviewStateDeleter> preview_;
    Text previewPage_;
    QPointer<QTimer> liveTimer_;
    bool ended_ = false;
};

}  // namespace zova
