#include "shell/commands.h"

#include "editor/main_window.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "shell/preview_command.h"

namespace zova {

void connectCommands(MainWindow& window)
{
    QObject::connect(&window, &MainWindow::generateClicked, &window, [&window] { generateAndCopy(window); });
    QObject::connect(&window, &MainWindow::previewClicked, &window, [&window] { runPreviewCommand(window); });
    QObject::connect(&window, &MainWindow::settingsChanged, &window, [&window] { scheduleLivePreview(window); });
    bindBrowserPreviewKey(window);
}

}  // namespace zova
