#include "shell/program.h"

#include "editor/main_window.h"
#include "editor/recovery_file.h"
#include "editor/ui_fonts.h"
#include "generator/template_download.h"
#include "generator/template_set.h"
#include "http/http_request.h"
#include "platform/qt_runtime.h"
#include "shell/commands.h"
#include "shell/diagnostics.h"
#include "shell/ending.h"
#include "shell/instance_activation.h"
#include "shell/program_run.h"
#include "shell/qt_translations.h"
#include "shell/server_base.h"
#include "shell/single_instance.h"
#include "shell/update_notice.h"
#include "shell/update_notice_ui.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace zova {
namespace {

// How long a later copy keeps trying to reach the earlier copy, which may still be
// starting up, before it gives up raising it.
constexpr int kActivationWaitMs = 10000;

// How long after the main window first shows the background jobs start.
constexpr int kWorkersDelayMs = 250;

// The two background jobs, started once the main window has been created. Neither
// touches a widget; what they could not do, and what they decided, is only told to the
// diagnostics category.
void startWorkers(ProgramRun& run)
{
    Workers& workers = run.workers();
    const Text serverBase = run.serverBase();
    // The run outlives its workers: it stops them when it ends.
    workers.start([serverBase, &kept = run.updateLink()](const std::atomic<bool>& cancel) {
        bool asked = false;
        const std::string failure = runUpdateNotice(
            serverBase, kept,
            [&asked](const Text& link) {
                asked = true;
                postUpdateQuestion(link);
            },
            &cancel);
        if (!failure.empty()) qCDebug(lcDiagnostics, "version check: %s", failure.c_str());
        qCDebug(lcDiagnostics, "version check: %s", asked ? "the question is asked" : "no question is asked");
    });

    QCoreApplication::processEvents();

    workers.start([serverBase](const std::atomic<bool>& cancel) {
        const TemplateFetch fetch = fetchTemplateSet(serverBase, &cancel);
        if (!fetch)
            qCDebug(lcDiagnostics, "template download: %s", fetch.failure.c_str());
        else
            qCDebug(lcDiagnostics, "template download: the downloaded templates are in use");
    });
}

}  // namespace

int runProgram(int argc, char** argv, const QString& programFolder, const QStringList& previewFolders)
{
    const QString carriedQt = platform::carriedQtFolder(programFolder);
    platform::useCarriedQtPlugins(carriedQt);
    startReadingFontConfiguration();
    // The scan for an earlier copy reads an entry of every process of the user: it runs
    // beside the set-up of the application object, which it does not need. A copy that
    // started before this one runs already, so the scan misses none.
    auto earlierScan = earlierInstanceBeside();

    // The command line is not read: Qt sees the program's name alone. Qt keeps the
    // arguments for the application object's life, which ends in this function.
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    int qtArgc = qtArgv[0] ? 1 : 0;
    auto app = std::make_unique<QApplication>(qtArgc, qtArgv);
    installQtChineseTranslations(carriedQt.isEmpty() ? qtTranslationsFolder() : carriedQt);
    platform::applyCarriedStyle(*app, carriedQt);
    applyUiFonts();

    // Another copy of this program runs: bring it to the front and leave it the work.
    // A copy that ends while this one tries to reach it (it was just being closed) leaves
    // the place to this one.
    if (const auto earlier = earlierScan.get()) {
        const auto stillRunning = [] { return earlierInstance().has_value(); };
        if (requestActivation(instanceKey(earlier->executableName), kActivationWaitMs, stillRunning) ||
            stillRunning()) {
            return 0;
        }
    }

    // Made before the main window, which the commands bind to it, and ended after the
    // message loop, before the window and the application object go (endProgram).
    ProgramRun run(previewFolders, Text(kServerBase));
    auto* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    connectCommands(run, *window);
    // Reads what a run that did not close normally left; asked once the window shows.
    auto* recovery = new RecoveryFile(*window);
    // The workers start a moment after the window is on screen: their helper processes
    // would otherwise compete with the window's first paint for the processor.
    QObject::connect(
        window, &MainWindow::created, window,
        [window, recovery, &run] {
            // Commands see the bundled templates until a downloaded set replaces them. They
            // are published before the template worker starts, so they never replace a
            // downloaded set, and converted only when a command first reads them.
            publishBundledTemplateSet();
            QTimer::singleShot(kWorkersDelayMs, window, [&run] { startWorkers(run); });
            // After the first paint: the question never holds up the start.
            QTimer::singleShot(0, recovery, &RecoveryFile::offerRestore);
        },
        Qt::SingleShotConnection);
    listenForActivation(instanceKey(processPlatform().ownProcess().executableName), window);
    window->show();
    armEnding(*app, *window, run);

    QApplication::exec();
    return endProgram(std::move(app), run);
}

}  // namespace zova
