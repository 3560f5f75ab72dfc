// The preview command of a build without the browser engine: the live preview in the
// system's default browser (shell/live_preview_in_browser.h) instead of a preview window of
// the program's own.
#include "shell/preview_command.h"

#include "shell/live_preview_in_browser.h"
#include "shell/program_run.h"

namespace zova {

// The preview's part of the run: nothing beyond the browser preview's server, which every
// build has.
class PreviewState {};

PreviewState* newPreviewState(QStringList) { return new PreviewState; }

void deletePreviewState(PreviewState* state) { delete state; }

void runPreviewCommand(ProgramRun& run, MainWindow& window)
{
    if (runBrowserPreviewCommand(run, window)) dropWaitingLivePreview(run);
}

bool previewWindowOpen(ProgramRun&) { return false; }

void showInPreviewWindow(ProgramRun&, const Text&) {}

void endPreview(ProgramRun& run) { endBrowserPreview(run); }

}  // namespace zova
