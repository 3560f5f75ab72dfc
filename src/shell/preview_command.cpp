#include "shell/preview_command.h"

#include "editor/message_box.h"
#include "generator/assembly.h"
#include "preview/browser_sandbox.h"
#include "preview/preview_engine.h"
#include "preview/preview_loader.h"
#include "preview/preview_page.h"
#include "shell/generate_command.h"
#include "text/datetime.h"

namespace zova {

const char* const kBrowserMissingMessage = "浏览器组件无法加载，不能打开预览窗口。请重新安装本程序。";
const char* const kBrowserStoppedMessage = "浏览器意外停止运行，预览窗口已关闭。请再点一次“预览效果”。";

namespace {

// The engine when it can show a page now; otherwise the designer has been told why not.
PreviewEngine* startedEngine()
{
    QString problem;
    PreviewEngine* engine = previewEngine(&problem);
    if (engine != nullptr) {
        problem = engine->startProblem();
        if (problem.isEmpty()) {
            engine->setStoppedHandler([](const QString& reason) {
                qCWarning(lcPreview).noquote() << "the preview window closed:" << reason;
                showMessage(QString::fromUtf8(kBrowserStoppedMessage));
            });
            return engine;
        }
        qCWarning(lcPreview).noquote() << "the browser cannot start:" << problem;
    }
    showMessage(QString::fromUtf8(kBrowserMissingMessage));
    return nullptr;
}

}  // namespace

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
    PreviewEngine* engine = startedEngine();
    if (engine == nullptr)
        return;
    const Text moduleText = assembleModuleText(inputs->settings, *inputs->templates, currentLocalDateTime());

    previewPageText = composePreviewPage(moduleText);
    engine->showPage(QByteArray(previewPageText.bytes().data(), static_cast<qsizetype>(previewPageText.bytes().size())));
}

void setPreviewEngineFolders(const QStringList& folders) { setPreviewPluginFolders(folders); }

QWidget* previewWindow()
{
    PreviewEngine* engine = loadedPreviewEngine();
    return engine != nullptr ? engine->window() : nullptr;
}

}  // namespace zova
