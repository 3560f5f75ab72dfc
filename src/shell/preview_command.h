// The preview command: composes the shop page around the module text and shows it in the
// preview process; while the preview window is open, the module follows the window's
// settings as they change.
#pragma once

#include <QStringList>

namespace zova {

class MainWindow;
class PreviewProcess;
class PreviewState;
class ProgramRun;
class Text;

// What the command says when the preview cannot start (the preview program or the
// browser's helper program missing or not starting), and when the browser of an open
// preview stops (a crash, a kill, an abort of the engine).
extern const char* const kBrowserMissingMessage;
extern const char* const kBrowserStoppedMessage;

// How long the window's settings stay unchanged before the open preview takes them.
inline constexpr int kLivePreviewDelayMs = 60;

// The click handler of the preview button. Runs the generation checks, assembles the
// module afresh, keeps the composed page as the run's preview page and shows it in the
// preview window. The clipboard is left alone. While the template set is still empty
// it says so with a message box and shows nothing; so it does when the browser cannot
// run (as root with its sandbox on), leaving the run's preview page as it was.
//
// The preview process is started at the first preview (see preview_process.h).
void runPreviewCommand(ProgramRun& run, MainWindow& window);

// Called at every change of the window's settings: while a preview window is open, and
// once the live preview in the system's browser runs (shell/live_preview_in_browser.h),
// the newest settings go there once they have stayed for kLivePreviewDelayMs (a burst of
// changes makes one update). Settings the checks of the preview command would stop at
// (no first picture, a width under 991 or a height under 11, a box still empty) leave
// the module shown as it is. Nothing is asked and no message shown.
void scheduleLivePreview(ProgramRun& run, MainWindow& window);
// A preview shown afresh has the newest settings already: the update waiting for the
// delay is dropped.
void dropWaitingLivePreview(ProgramRun& run);

// The preview window of the build's preview command, for the live preview: whether one is
// open, and the newest module for it. A build without the browser engine has none.
bool previewWindowOpen(ProgramRun& run);
void showInPreviewWindow(ProgramRun& run, const Text& moduleText);

// Ends the preview process, if one runs, the orderly way (exit code 0), and the live
// preview's server: at the program's end (ProgramRun::end).
void endPreview(ProgramRun& run);

// The preview command's part of a run, made and deleted by ProgramRun. `folders`: where the
// preview program is looked for, first folder first (see preview_process.h). A build
// without the browser engine shows the live preview in the system's default browser and
// looks for nothing.
PreviewState* newPreviewState(QStringList folders);
void deletePreviewState(PreviewState* state);

// Builds with the browser engine only: the run's preview process object (made at the first
// call; it starts no process), or null while no preview has been asked for; and where the
// run looks for the preview program from now on.
PreviewProcess& previewProcess(ProgramRun& run);
PreviewProcess* existingPreviewProcess(ProgramRun& run);
void setPreviewProgramFolders(ProgramRun& run, const QStringList& folders);

}  // namespace zova
