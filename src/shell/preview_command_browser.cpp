// The preview command of a build without the browser engine: the live preview in the
// system's default browser (shell/live_preview_in_browser.h) instead of a preview window of
// the program's own.
#include "shell/preview_command.h"

#include "editor/main_window.h"
#include "generator/assembly.h"
#include "preview/preview_page.h"
#include "shell/generate_command.h"
#include "shell/live_preview_in_browser.h"
#include "text/datetime.h"

#include <QPointer>
#include <QTimer>

namespace zova {

namespace {

// The timer that waits for the window's settings to settle.
QPointer<QTimer> liveTimer;

void updateLivePreview(MainWindow& window)
{
    if (!browserPreviewRunning() || !generationInputsPass(window))
        return;
    const std::shared_ptr<const TemplateSet> templates = currentTemplateSet();
    if (templates->isEmpty())
        return;
    const Text moduleText = assembleModuleText(window.readCarouselSettings(), *templates, currentLocalDateTime());
    previewPageText = composePreviewPage(moduleText);
    publishBrowserPreview(moduleText);
}

}  // namespace

void setPreviewEngineFolders(const QStringList&) {}

void runPreviewCommand(MainWindow& window)
{
    // A change waiting for the delay is in this page already.
    if (runBrowserPreviewCommand(window) && liveTimer)
        liveTimer->stop();
}

void scheduleLivePreview(MainWindow& window)
{
    if (!browserPreviewRunning())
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

void endPreview() { endBrowserPreview(); }

}  // namespace zova
