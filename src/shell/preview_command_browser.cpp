// The preview command of a build without the browser engine: the page goes to the system's
// default browser (shell/page_in_browser.h) instead of a preview window of the program's own.
#include "shell/preview_command.h"

#include "editor/message_box.h"
#include "generator/assembly.h"
#include "preview/preview_page.h"
#include "shell/generate_command.h"
#include "shell/page_in_browser.h"
#include "text/datetime.h"

#include <QLoggingCategory>

namespace zova {

namespace {

Q_LOGGING_CATEGORY(lcPreviewPage, "zova.preview", QtCriticalMsg)

}  // namespace

void setPreviewEngineFolders(const QStringList&) {}

void runPreviewCommand(MainWindow& window)
{
    const std::optional<ModuleInputs> inputs = takeModuleInputs(window);
    if (!inputs)
        return;
    const Text moduleText = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());
    previewPageText = composePreviewPage(moduleText);
    const PageInBrowser shown = showPageInSystemBrowser(
        QByteArray(previewPageText.bytes().data(), static_cast<qsizetype>(previewPageText.bytes().size())));
    if (!shown.opened) {
        qCWarning(lcPreviewPage).noquote() << "the preview page is not shown:" << shown.problem;
        showMessage(QString::fromUtf8(shown.file.isEmpty() ? kPageNotWrittenMessage : kNoSystemBrowserMessage));
    }
}

// The system's browser shows a file of its own: nothing follows the window live, and there
// is no process of ours to end.
void scheduleLivePreview(MainWindow&) {}

void endPreview() {}

}  // namespace zova
