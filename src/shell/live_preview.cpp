// The live previews, in every build: the preview window of a build with the browser engine
// (preview_command.cpp) and the page in the system's browser (live_preview_in_browser.h)
// follow the window's settings through the same wait and the same assembly.
#include "editor/main_window.h"
#include "generator/assembly.h"
#include "preview/preview_page.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "shell/preview_command.h"
#include "shell/program_run.h"
#include "text/datetime.h"

#include <QTimer>

namespace zova {
namespace {

bool someLivePreview(ProgramRun& run) { return previewWindowOpen(run) || browserPreviewRunning(run); }

void updateLivePreview(ProgramRun& run, MainWindow& window)
{
    if (!someLivePreview(run) || !generationInputsPass(window)) return;
    const std::shared_ptr<const TemplateSet> templates = currentTemplateSet();
    if (templates->isEmpty()) return;
    const Text moduleText = assembleModuleText(window.readCarouselSettings(), *templates, currentLocalDateTime());
    run.previewPage() = composePreviewPage(moduleText);
    if (previewWindowOpen(run)) showInPreviewWindow(run, moduleText);
    publishBrowserPreview(run, moduleText);
}

}  // namespace

void scheduleLivePreview(ProgramRun& run, MainWindow& window)
{
    if (!someLivePreview(run)) return;
    QPointer<QTimer>& timer = run.liveTimer();
    if (!timer || timer->parent() != &window) {
        delete timer.data();
        timer = new QTimer(&window);
        timer->setSingleShot(true);
        timer->setInterval(kLivePreviewDelayMs);
        QObject::connect(timer, &QTimer::timeout, &window, [&run, &window] { updateLivePreview(run, window); });
    }
    timer->start();
}

void dropWaitingLivePreview(ProgramRun& run)
{
    if (QTimer* timer = run.liveTimer()) timer->stop();
}

}  // namespace zova
