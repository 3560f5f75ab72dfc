/*
 * Serves the preview page through the run's server and opens its address in the default browser.
 * runBrowserPreviewCommand, bound to the key, starts the server and publishes a first module; from
 * then on the live preview timer asks browserPreviewRunning and sends newer modules through
 * publishBrowserPreview. endBrowserPreview stops the server.
 */
#include "shell/live_preview_in_browser.h"

#include "editor/main_window.h"
#include "editor/message_box.h"
#include "generator/assembly.h"
#include "preview/live_preview_server.h"
#include "preview/preview_page.h"
#include "shell/generate_command.h"
#include "shell/program_run.h"
#include "text/datetime.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

namespace zova {

const char* const kNoPreviewServerMessage = "预览服务无法启动，不能打开预览。请重新启动本程序后再试。";
const char* const kNoSystemBrowserMessage = "系统没有能打开网页的默认浏览器，不能打开预览。";

namespace {

// The threshold is critical, so the warnings logged below stay silent unless the logging rules
// switch them on.
Q_LOGGING_CATEGORY(lcBrowserPreview, "zova.preview.browser", QtCriticalMsg)

}  // namespace

QKeySequence browserPreviewKey() { return QKeySequence(Qt::CTRL | Qt::Key_B); }

bool runBrowserPreviewCommand(ProgramRun& run, MainWindow& window)
{
    LivePreviewServer& server = run.browserPreview();
    // Taken before the server starts: a command that stops here has not started it.
    const std::optional<ModuleInputs> inputs = takeModuleInputs(window);
    if (!inputs) return false;
    std::string problem;
    if (!server.start(&problem)) {
        qCWarning(lcBrowserPreview).noquote()
            << "the preview server does not start:" << QString::fromStdString(problem);
        showMessage(QString::fromUtf8(kNoPreviewServerMessage));
        return false;
    }
    const Text moduleText = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());
    run.previewPage() = composePreviewPage(moduleText);
    // Published before the address is opened, so that the browser's first request can already find
    // this module.
    server.publish(moduleText);
    const QUrl address(QString::fromStdString(server.address()));
    if (!QDesktopServices::openUrl(address)) {
        qCWarning(lcBrowserPreview).noquote() << "the system opened no browser for" << address.toString();
        showMessage(QString::fromUtf8(kNoSystemBrowserMessage));
    }
    // Also true when no browser opened: the server has started, and later changes of the document
    // are still published to it.
    return true;
}

void bindBrowserPreviewKey(ProgramRun& run, MainWindow& window)
{
    auto* key = new QShortcut(browserPreviewKey(), &window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, &window, [&run, &window] { runBrowserPreviewCommand(run, window); });
    // The key is told where the designer looks for the preview; nothing on the window moves.
    if (auto* preview = window.findChild<QPushButton*>(QStringLiteral("按钮_预览效果")))
        preview->setToolTip(QStringLiteral("Ctrl+B：在系统的默认浏览器中打开实时预览"));
}

bool browserPreviewRunning(ProgramRun& run) { return run.browserPreview().running(); }

void publishBrowserPreview(ProgramRun& run, const Text& moduleText) { run.browserPreview().publish(moduleText); }

void endBrowserPreview(ProgramRun& run) { run.browserPreview().stop(); }

}  // namespace zova
