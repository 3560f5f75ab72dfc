#include "shell/ending.h"

#include "platform/window_events.h"
#include "shell/global_state.h"
#include "shell/instance_activation.h"
#include "shell/program_run.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace zova {
namespace {

// The run the exit hook ends: set by armEnding, cleared by the orderly end. The hook is a
// plain function (std::atexit), so this is the one link it has to the run.
ProgramRun* armedRun = nullptr;

// exit() called while the program runs, by the windowing layer when the X connection is
// cut: exit code 0 like every other end, and no destructor of a global runs while Qt's
// objects are half gone.
void exitHook()
{
    if (armedRun == nullptr) return;
    armedRun->workers().stop();
    exitCleanup();
    removeActivationEndpoint();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

void armEnding(QApplication& app, QWidget& mainWindow, ProgramRun& run)
{
    // Closing the main window ends the program, whatever other windows are open.
    QObject::connect(&mainWindow, &QObject::destroyed, [] { QCoreApplication::exit(0); });
    // The main window destroyed from outside (by another X client) ends it the same way.
    platform::watchNativeDestruction(app, mainWindow, [] { QCoreApplication::exit(0); });

    armedRun = &run;
    std::atexit(exitHook);
}

int endProgram(std::unique_ptr<QApplication> app, ProgramRun& run)
{
    run.end();

    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        w->hide();
        windows.append(w);
    }
    for (const QPointer<QWidget>& w : windows) {
        if (w && !w->parentWidget()) delete w.data();
    }
    app.reset();

    exitCleanup();
    armedRun = nullptr;
    return 0;
}

}  // namespace zova
