// How the program ends.
//
// Every way the process ends:
// - A later copy gives way to the running one: runProgram returns 0 before the program's
//   run (program_run.h), any window or worker exists (single_instance.h).
// - The main window is closed (by the user or the window manager): its destruction ends
//   the message loop, and endProgram ends the program with exit code 0.
// - The main window is destroyed by another X client: the destroy notice ends the message
//   loop in the same way (Qt alone would go on without a window).
// - The X connection is lost (the server went away, or the program's connection was
//   killed with the desktop's kill tool): Qt calls exit(1). The exit hook stops the
//   workers, removes the activation socket and ends the process at once with exit code
//   0; no window can be taken down any more.
// - A signal (SIGTERM, SIGKILL) ends the process the system's way; the activation socket
//   left behind is taken over by the next copy.
// - Start-up fails before the main window exists (no display, for instance): Qt says why
//   and aborts.
// The preview process, if one runs, ends on every way: closed the orderly way at the end of
// the message loop (exit code 0), otherwise at the end of its input or by the parent-death
// signal. The recovery file (editor/recovery_file.h) is removed when the main window is
// destroyed, the normal close; on the other ways it stays for the next start.
// None of these ways shows a message.
#pragma once

#include <memory>

class QApplication;
class QWidget;

namespace zova {

class ProgramRun;

// Arms the ways of ending that do not pass through the end of the message loop: the main
// window destroyed by another X client, and exit() called by the windowing layer. Call
// once, when the main window exists; `run` must live until endProgram has returned.
void armEnding(QApplication& app, QWidget& mainWindow, ProgramRun& run);

// The orderly end, once the message loop has returned. Ends the run (ProgramRun::end: the
// workers stop in a fraction of a second, also while a server never answers, the preview
// process ends in a second or two), takes down the windows and the application object, so
// that Qt hands a copied module to the session's clipboard manager. Returns the exit
// code, 0.
int endProgram(std::unique_ptr<QApplication> app, ProgramRun& run);

}  // namespace zova
