// The preview command of a build without the browser engine: the live preview in the
// system's default browser (shell/live_preview_in_browser.h) instead of a preview window of
// the program's own.
#include "shell/preview_command.h"

#include "editor/main_window.h"
#include "generator/assembly.h"
#include "preview/preview_page.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "shell/program_run.h"
#include "text/datetime.h"

#include <QPointer>
#include <QTimer>

namespace zova {

// The preview's part of the run: the timer that waits for the window's settings to settle.
class PreviewState {
public:
    QPointer<QTimer> liveTimer;
};

PreviewState* newPreviewState(QStringList) { return new PreviewState; }

void deletePreviewState(PreviewState* state) { delete state; }

namespace {

void updateLivePreview(ProgramRun& run, MainWindow& window)
{
    if (!browserPreviewRunning(run) || !generationInputsPass(window))
        return;
    const std::shared_ptr<const TemplateSet> templates = currentTemplateSet();
    if (templates->isEmpty())
        return;
    const Text moduleText = assembleModuleText(window.readCarouselSettings(), *templates, currentLocalDateTime());
    run.previewPage() = composePreviewPage(moduleText);
    publishBrowserPreview(run, moduleText);
}

}  // namespace

void runPreviewCommand(ProgramRun& run, MainWindow& window)
{
    // A change waiting for the delay is in this page already.
    QTimer* timer = run.preview().liveTimer;
    if (runBrowserPreviewCommand(run, window) && timer != nullptr)
        timer->stop();
}

void scheduleLivePreview(ProgramRun& run, MainWindow& window)
{
    if (!browserPreviewRunning(run))
        return;
    QPointer<QTimer>& timer = run.preview().liveTimer;
    if (!timer || timer->parent() != &window) {
        delete timer.data();
        timer = new QTimer(&window);
        timer->setSingleShot(true);
        timer->setInterval(kLivePreviewDelayMs);
        QObject::connect(timer, &QTimer::timeout, &window, [&run, &window] { updateLivePreview(run, window); });
    }
    timer->start();
}

void endPreview(ProgramRun& run) { endBrowserPreview(run); }

}  // namespace zova
