#include "shell/ending.h"

#include "platform/window_events.h"
#include "shell/global_state.h"
#include "shell/instance_activation.h"
#include "shell/workers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace zova {
namespace {

// Set by armEnding; the exit hook acts only between armEnding and the orderly end.
Workers* armedWorkers = nullptr;
bool orderlyEndDone = false;

// exit() called while the program runs, by the windowing layer when the X connection is
// cut: exit code 0 like every other end, and no destructor of a global runs while Qt's
// objects are half gone.
void exitHook()
{
    if (!armedWorkers || orderlyEndDone) return;
    armedWorkers->stop();
    exitCleanup();
    removeActivationEndpoint();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace

void armEnding(QApplication& app, QWidget& mainWindow, Workers& workers)
{
    // Closing the main window ends the program, whatever other windows are open.
    QObject::connect(&mainWindow, &QObject::destroyed, [] { QCoreApplication::exit(0); });
    // The main window destroyed from outside (by another X client) ends it the same way.
    platform::watchNativeDestruction(app, mainWindow, [] { QCoreApplication::exit(0); });

    armedWorkers = &workers;
    std::atexit(exitHook);
}

int endProgram(std::unique_ptr<QApplication> app, Workers& workers)
{
    workers.stop();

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
    orderlyEndDone = true;
    return 0;
}

}  // namespace zova
