#include "shell/program.h"

#include "editor/main_window.h"
#include "generator/template_download.h"
#include "generator/template_set.h"
#include "http/http_request.h"
#include "shell/commands.h"
#include "shell/global_state.h"
#include "shell/instance_activation.h"
#include "shell/server_base.h"
#include "shell/single_instance.h"
#include "shell/update_notice_ui.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace zova {
namespace {

// How long a later copy keeps trying to reach the earlier copy, which may still be
// starting up, before it gives up raising it (it ends either way).
constexpr int kActivationWaitMs = 10000;

void quickExitCleanup()
{
    exitCleanup();
    removeActivationEndpoint();
    std::fflush(nullptr);
}

// Ends the process at once: windows, the browser and workers that may be waiting on a
// server go with it, and no destructor of a global runs under a worker's feet.
[[noreturn]] void endProgram() { std::quick_exit(0); }

void startWorkers(const Text& serverBase)
{
    startUpdateNoticeWorker(serverBase);
    programState().updateThreadStarted = true;

    QCoreApplication::processEvents();

    std::thread([serverBase] { fetchTemplateSet(serverBase); }).detach();
    programState().templateThreadStarted = true;
}

}  // namespace

int runProgram(int argc, char** argv)
{
    httpGlobalInit();

    initGlobalState();
    std::at_quick_exit(quickExitCleanup);

    // The command line is not read: Qt sees the program's name alone.
    (void)argc;
    static char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    static int qtArgc = qtArgv[0] ? 1 : 0;
    QApplication app(qtArgc, qtArgv);

    if (const auto earlier = earlierInstance()) {
        requestActivation(instanceKey(earlier->executableName), kActivationWaitMs);
        return 0;
    }

    programState().serverBase = Text(kServerBase);

    // Commands see the bundled templates until a downloaded set replaces them.
    publishTemplateSet(std::make_shared<const TemplateSet>(bundledTemplateSet()));

    auto* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    connectCommands(*window);
    QObject::connect(window, &QObject::destroyed, [] { endProgram(); });
    QObject::connect(window, &MainWindow::created, window,
                     [] { startWorkers(programState().serverBase); }, Qt::SingleShotConnection);
    listenForActivation(instanceKey(processPlatform().ownProcess().executableName), window);
    window->show();

    app.exec();
    endProgram();
}

}  // namespace zova
