#include "preview/preview_command.h"

#include "editor/main_window.h"
#include "editor/message_box.h"
#include "generator/assembly.h"
#include "generator/generate_command.h"
#include "generator/template_set.h"
#include "preview/browser_sandbox.h"
#include "preview/preview_page.h"
#include "preview/preview_window.h"
#include "text/datetime.h"

namespace zova {

void runPreviewCommand(MainWindow& window)
{
    if (!checkGenerationInputs(window))
        return;

    const CarouselSettings settings = window.readCarouselSettings();
    const std::shared_ptr<const TemplateSet> templates = currentTemplateSet();
    if (templates->isEmpty()) {
        // Before the template set has arrived there is nothing to show: say so rather
        // than open a shop page with an empty module.
        showMessage(QStringLiteral("模板尚未加载完成，请稍后再试！"));
        return;
    }
    if (sandboxBlocksBrowser()) {
        // The browser engine would end the whole program here, and the designer's
        // settings with it.
        showMessage(QString::fromUtf8(kRootPreviewMessage));
        return;
    }
    const Text moduleText = assembleModuleText(settings, *templates, currentLocalDateTime());

    previewPageText = composePreviewPage(moduleText);
    openPreviewWindow();
}

}  // namespace zova
