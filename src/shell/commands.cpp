/*
 * Connects the window's buttons and its document's change signal to the commands. The lambdas hold
 * run and window by reference; with window as context object, Qt drops these connections when it
 * is destroyed, so none runs on a dead window.
 */
#include "shell/commands.h"

#include "document/carousel_document.h"
#include "editor/main_window.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "shell/preview_command.h"

namespace zova {

void connectCommands(ProgramRun& run, MainWindow& window)
{
    QObject::connect(&window, &MainWindow::generateClicked, &window, [&window] { generateAndCopy(window); });
    QObject::connect(&window, &MainWindow::previewClicked, &window,
                     [&run, &window] { runPreviewCommand(run, window); });
    // The live preview follows the document.
    QObject::connect(&window.document(), &CarouselDocument::changed, &window,
                     [&run, &window] { scheduleLivePreview(run, window); });
    bindBrowserPreviewKey(run, window);
}

}  // namespace zova
