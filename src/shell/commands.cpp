#include "shell/commands.h"

#include "document/carousel_document.h"
#include "editor/main_window.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "shell/preview_command.h"

namespace zova {

void connectCommands(MainWindow& window)
{
    QObject::connect(&window, &MainWindow::generateClicked, &window, [&window] { generateAndCopy(window); });
    QObject::connect(&window, &MainWindow::previewClicked, &window, [&window] { runPreviewCommand(window); });
    // The live preview follows the document.
    QObject::connect(&window.document(), &CarouselDocument::changed, &window, [&window] { scheduleLivePreview(window); });
    bindBrowserPreviewKey(window);
}

}  // namespace zova
