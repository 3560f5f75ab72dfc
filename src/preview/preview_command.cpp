#include "preview/preview_command.h"

#include "editor/message_box.h"
#include "generator/assembly.h"
#include "generator/generate_command.h"
#include "preview/browser_sandbox.h"
#include "preview/preview_page.h"
#include "preview/preview_window.h"
#include "text/datetime.h"

namespace zova {

void runPreviewCommand(MainWindow& window)
{
    const std::optional<ModuleInputs> inputs = takeModuleInputs(window);
    if (!inputs)
        return;
    if (sandboxBlocksBrowser()) {
        // The browser engine would end the whole program here, and the designer's
        // settings with it.
        showMessage(QString::fromUtf8(kRootPreviewMessage));
        return;
    }
    const Text moduleText = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());

    previewPageText = composePreviewPage(moduleText);
    openPreviewWindow();
}

}  // namespace zova
