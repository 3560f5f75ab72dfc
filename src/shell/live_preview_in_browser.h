// The live preview in the designer's own browser: the program serves the preview page on
// 127.0.0.1 (preview/live_preview_server.h) and asks the system to open its address in the
// default browser; every open page follows the window's settings from then on. A build
// without the browser engine uses it as its preview; a build with the engine opens it
// besides its preview window, by the key kBrowserPreviewKey in the main window.
#pragma once

#include <QKeySequence>

namespace zova {

class MainWindow;
class ProgramRun;
class Text;

// What the command says when the server cannot start, and when the system has no browser
// to open the address with.
extern const char* const kNoPreviewServerMessage;
extern const char* const kNoSystemBrowserMessage;

// The main window's key for the live preview in the system's browser.
QKeySequence browserPreviewKey();

// The command: the checks of the preview command, the module assembled afresh, the page
// kept as the run's preview page and served, the address opened. The run's server starts
// at the first call and keeps its address; a later call opens the same address again. True
// when the page took the window's settings (the checks passed and the server runs).
bool runBrowserPreviewCommand(ProgramRun& run, MainWindow& window);

// Binds browserPreviewKey() in `window` to runBrowserPreviewCommand, and tells the key in
// the tool tip of the preview button.
void bindBrowserPreviewKey(ProgramRun& run, MainWindow& window);

// True once the server runs (from the first browser preview to the program's end).
bool browserPreviewRunning(ProgramRun& run);

// The newest module for the open pages (nothing unless the server runs).
void publishBrowserPreview(ProgramRun& run, const Text& moduleText);

// Tells the open pages that the program ends and stops the server.
void endBrowserPreview(ProgramRun& run);

}  // namespace zova
