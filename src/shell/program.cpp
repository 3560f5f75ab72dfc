#include "shell/program.h"

#include "editor/main_window.h"
#include "generator/template_download.h"
#include "generator/template_set.h"
#include "http/http_request.h"
#include "shell/commands.h"
#include "shell/global_state.h"
#include "shell/instance_activation.h"
#include "shell/qt_translations.h"
#include "shell/server_base.h"
#include "shell/single_instance.h"
#include "shell/update_notice_ui.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace zova {
namespace {

// How long a later copy keeps trying to reach the earlier copy, which may still be
// starting up, before it gives up raising it.
constexpr int kActivationWaitMs = 10000;

void quickExitCleanup()
{
    exitCleanup();
    removeActivationEndpoint();
    std::fflush(nullptr);
}

// Longest time the orderly part of ending may take before the process ends regardless.
constexpr auto kEndingGrace = std::chrono::seconds(3);

// Ends the process with exit code 0 once the main window is gone. The windows, the
// browser and the application object are taken down first, so that Qt hands a copied
// module to the session's clipboard manager (it would vanish with the process otherwise).
// Workers that may still wait on a server are not waited for, and no destructor of a
// global runs under their feet: the process ends with quick_exit. A watchdog ends it in
// any case after kEndingGrace.
[[noreturn]] void endProgram(std::unique_ptr<QApplication> app)
{
    std::thread([] {
        std::this_thread::sleep_for(kEndingGrace);
        std::quick_exit(0);
    }).detach();

    stopPostingUpdateQuestions();
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->hide();
        windows.append(w);
    }
    for (const QPointer<QWidget>& w : windows) {
        if (w && !w->parentWidget()) delete w.data();
    }
    app.reset();
    std::quick_exit(0);
}

// Set once the main window exists: from then on every way the process ends is the
// program ending, with exit code 0.
bool programRunning = false;

// Ends an exit() that the windowing layer calls (the X connection was cut, for instance
// when the user kills the window with the desktop's kill tool) with exit code 0 like every
// other end, and without running destructors of globals under the workers' feet.
void exitAsProgramEnd()
{
    if (!programRunning) return;
    quickExitCleanup();
    std::_Exit(0);
}

// The main window destroyed by another X client ends the program as closing it does.
class MainWindowDestroyFilter : public QAbstractNativeEventFilter {
public:
    explicit MainWindowDestroyFilter(WId window) : window_(window) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == window_) QCoreApplication::exit(0);
        return false;
    }

private:
    WId window_;
};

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
    auto app = std::make_unique<QApplication>(qtArgc, qtArgv);
    installQtChineseTranslations();

    // Another copy of this program runs: bring it to the front and leave it the work.
    // A copy that ends while this one tries to reach it (it was just being closed) leaves
    // the place to this one.
    if (const auto earlier = earlierInstance()) {
        const auto stillRunning = [] { return earlierInstance().has_value(); };
        if (requestActivation(instanceKey(earlier->executableName), kActivationWaitMs, stillRunning) ||
            stillRunning()) {
            return 0;
        }
    }

    programState().serverBase = Text(kServerBase);

    // Commands see the bundled templates until a downloaded set replaces them.
    publishTemplateSet(std::make_shared<const TemplateSet>(bundledTemplateSet()));

    auto* window = new MainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    connectCommands(*window);
    // Closing the main window ends the program, whatever other windows are open.
    QObject::connect(window, &QObject::destroyed, [] { QCoreApplication::exit(0); });
    QObject::connect(window, &MainWindow::created, window,
                     [] { startWorkers(programState().serverBase); }, Qt::SingleShotConnection);
    listenForActivation(instanceKey(processPlatform().ownProcess().executableName), window);
    window->show();
    MainWindowDestroyFilter destroyFilter(window->winId());
    app->installNativeEventFilter(&destroyFilter);
    programRunning = true;
    std::atexit(exitAsProgramEnd);

    QApplication::exec();
    endProgram(std::move(app));
}

}  // namespace zova
