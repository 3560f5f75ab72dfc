#include "shell/preview_command.h"

#include "editor/main_window.h"
#include "editor/message_box.h"
#include "generator/assembly.h"
#include "preview/browser_sandbox.h"
#include "preview/preview_page.h"
#include "preview/preview_process.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "text/datetime.h"

#include <QPointer>
#include <QTimer>

namespace zova {

const char* const kBrowserMissingMessage = "浏览器组件无法加载，不能打开预览窗口。请重新安装本程序。";
const char* const kBrowserStoppedMessage = "浏览器意外停止运行，预览窗口已关闭。请再点一次“预览效果”。";

namespace {

// How long the preview process has to shut its browser down at the program's end.
constexpr int kPreviewEndWaitMs = 5000;

QByteArray bytesOf(const Text& text)
{
    return QByteArray(text.bytes().data(), static_cast<qsizetype>(text.bytes().size()));
}

// The preview process, with the designer told of its failures. The message boxes are
// shown from the event loop, not inside the process's own report.
PreviewProcess& toldPreviewProcess()
{
    PreviewProcess& process = previewProcess();
    static bool connected = false;
    if (!connected) {
        connected = true;
        QObject::connect(&process, &PreviewProcess::cannotStart, &process, [](const QString& reason) {
            qCWarning(lcPreview).noquote() << "the browser cannot start:" << reason;
            QTimer::singleShot(0, [] { showMessage(QString::fromUtf8(kBrowserMissingMessage)); });
        });
        QObject::connect(&process, &PreviewProcess::stopped, &process, [](const QString& reason) {
            qCWarning(lcPreview).noquote() << "the preview window closed:" << reason;
            QTimer::singleShot(0, [] { showMessage(QString::fromUtf8(kBrowserStoppedMessage)); });
        });
    }
    return process;
}

// The window whose settings the open preview follows, and the timer that waits for them
// to settle.
QPointer<QTimer> liveTimer;

// The preview window, when one is open, and the live preview in the system's browser,
// once started, follow the settings.
bool someLivePreview()
{
    PreviewProcess* process = existingPreviewProcess();
    return (process != nullptr && process->windowOpen()) || browserPreviewRunning();
}

void updateLivePreview(MainWindow& window)
{
    if (!someLivePreview() || !generationInputsPass(window))
        return;
    const std::shared_ptr<const TemplateSet> templates = currentTemplateSet();
    if (templates->isEmpty())
        return;
    const Text moduleText = assembleModuleText(window.readCarouselSettings(), *templates, currentLocalDateTime());
    previewPageText = composePreviewPage(moduleText);
    PreviewProcess* process = existingPreviewProcess();
    if (process != nullptr && process->windowOpen())
        process->updateModule(bytesOf(moduleText));
    publishBrowserPreview(moduleText);
}

}  // namespace

void runPreviewCommand(MainWindow& window)
{
    const std::optional<ModuleInputs> inputs = takeModuleInputs(window);
    if (!inputs)
        return;
    if (sandboxBlocksBrowser()) {
        // The browser engine would refuse to start and end its process.
        showMessage(QString::fromUtf8(kRootPreviewMessage));
        return;
    }
    const Text moduleText = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());
    const Text page = composePreviewPage(moduleText);
    if (!toldPreviewProcess().showPage(bytesOf(page))) {
        showMessage(QString::fromUtf8(kBrowserMissingMessage));
        return;
    }
    previewPageText = page;
    // The live preview in the system's browser, when open, shows the same module.
    publishBrowserPreview(moduleText);
    // A change waiting for the delay is in this page already.
    if (liveTimer)
        liveTimer->stop();
}

void setPreviewEngineFolders(const QStringList& folders) { setPreviewProgramFolders(folders); }

void scheduleLivePreview(MainWindow& window)
{
    if (!someLivePreview())
        return;
    if (!liveTimer || liveTimer->parent() != &window) {
        delete liveTimer.data();
        liveTimer = new QTimer(&window);
        liveTimer->setSingleShot(true);
        liveTimer->setInterval(kLivePreviewDelayMs);
        QObject::connect(liveTimer, &QTimer::timeout, &window, [&window] { updateLivePreview(window); });
    }
    liveTimer->start();
}

void endPreview()
{
    endBrowserPreview();
    if (PreviewProcess* process = existingPreviewProcess())
        process->end(kPreviewEndWaitMs);
}

}  // namespace zova
