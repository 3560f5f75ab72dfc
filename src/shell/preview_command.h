// The preview command: composes the shop page around the module text and shows it.
#pragma once

#include <QStringList>

class QWidget;

namespace zova {

class MainWindow;

// What the command says when the browser engine cannot be loaded or started, and when the
// browser of an open preview stops.
extern const char* const kBrowserMissingMessage;
extern const char* const kBrowserStoppedMessage;

// The click handler of the preview button. Runs the generation checks, assembles the
// module afresh, stores the composed page in previewPageText and shows it in the
// preview window. The clipboard is left alone. While the template set is still empty
// it says so with a message box and shows nothing; so it does when the browser cannot
// run (as root with its sandbox on, or its engine cannot be loaded), leaving
// previewPageText as it was.
//
// The browser engine is loaded at the first preview (see preview_loader.h).
void runPreviewCommand(MainWindow& window);

// Where the browser engine is looked for, first folder first (see preview_loader.h). A build
// without the engine shows the page in the system's default browser and looks for nothing.
void setPreviewEngineFolders(const QStringList& folders);

// The open preview window, or null (also while the engine has not been loaded, and always
// in a build without the engine).
QWidget* previewWindow();

}  // namespace zova
