#include "shell/preview_command.h"

#include "editor/main_window.h"
#include "editor/message_box.h"
#include "generator/assembly.h"
#include "preview/browser_sandbox.h"
#include "preview/preview_page.h"
#include "preview/preview_process.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "shell/program_run.h"
#include "text/datetime.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace zova {

const char* const kBrowserMissingMessage = "浏览器组件无法加载，不能打开预览窗口。请重新安装本程序。";
const char* const kBrowserStoppedMessage = "浏览器意外停止运行，预览窗口已关闭。请再点一次“预览效果”。";

// The preview window's part of the run: the preview process, made at the first preview and
// kept to the run's end.
class PreviewState {
public:
    explicit PreviewState(QStringList folders) : folders(std::move(folders)) {}

    QStringList folders;
    std::unique_ptr<PreviewProcess> process;
};

PreviewState* newPreviewState(QStringList folders) { return new PreviewState(std::move(folders)); }

void deletePreviewState(PreviewState* state) { delete state; }

namespace {

// How long the preview process has to shut its browser down at the program's end.
constexpr int kPreviewEndWaitMs = 5000;

QByteArray bytesOf(const Text& text)
{
    return QByteArray(text.bytes().data(), static_cast<qsizetype>(text.bytes().size()));
}

}  // namespace

bool previewWindowOpen(ProgramRun& run)
{
    PreviewProcess* process = existingPreviewProcess(run);
    return process != nullptr && process->windowOpen();
}

void showInPreviewWindow(ProgramRun& run, const Text& moduleText)
{
    if (PreviewProcess* process = existingPreviewProcess(run)) process->updateModule(bytesOf(moduleText));
}

PreviewProcess& previewProcess(ProgramRun& run)
{
    std::unique_ptr<PreviewProcess>& process = run.preview().process;
    if (process) return *process;
    process = std::make_unique<PreviewProcess>(run.preview().folders);
    // The designer is told of its failures. The message boxes are shown from the event
    // loop, not inside the process's own report.
    QObject::connect(process.get(), &PreviewProcess::cannotStart, process.get(), [](const QString& reason) {
        qCWarning(lcPreview).noquote() << "the browser cannot start:" << reason;
        QTimer::singleShot(0, [] { showMessage(QString::fromUtf8(kBrowserMissingMessage)); });
    });
    QObject::connect(process.get(), &PreviewProcess::stopped, process.get(), [](const QString& reason) {
        qCWarning(lcPreview).noquote() << "the preview window closed:" << reason;
        QTimer::singleShot(0, [] { showMessage(QString::fromUtf8(kBrowserStoppedMessage)); });
    });
    return *process;
}

PreviewProcess* existingPreviewProcess(ProgramRun& run) { return run.preview().process.get(); }

void setPreviewProgramFolders(ProgramRun& run, const QStringList& folders)
{
    run.preview().folders = folders;
    if (PreviewProcess* process = existingPreviewProcess(run)) process->setProgramFolders(folders);
}

void runPreviewCommand(ProgramRun& run, MainWindow& window)
{
    const std::optional<ModuleInputs> inputs = takeModuleInputs(window);
    if (!inputs) return;
    if (sandboxBlocksBrowser()) {
        // The browser engine would refuse to start and end its process.
        showMessage(QString::fromUtf8(kRootPreviewMessage));
        return;
    }
    const Text moduleText = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());
    const Text page = composePreviewPage(moduleText);
    if (!previewProcess(run).showPage(bytesOf(page))) {
        showMessage(QString::fromUtf8(kBrowserMissingMessage));
        return;
    }
    run.previewPage() = page;
    // The live preview in the system's browser, when open, shows the same module.
    publishBrowserPreview(run, moduleText);
    dropWaitingLivePreview(run);
}

void endPreview(ProgramRun& run)
{
    endBrowserPreview(run);
    if (PreviewProcess* process = existingPreviewProcess(run)) process->end(kPreviewEndWaitMs);
}

}  // namespace zova
