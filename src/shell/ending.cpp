#include "shell/ending.h"

#include "platform/window_events.h"
#include "shell/instance_activation.h"
#include "shell/program_run.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace zova {
namespace {

// The run that the exit hook ends. The hook is a plain function (std::atexit) without an
// argument: it finds the run as this child of the application object, which armEnding
// makes and which goes with the application object at the orderly end.
class ArmedRun : public QObject {
    Q_OBJECT
public:
    ArmedRun(ProgramRun& run, QCoreApplication& app) : QObject(&app), run(&run) {}
    ProgramRun* run;
};

// exit() called while the program runs, by the windowing layer when the X connection is
// cut: exit code 0 like every other end, and no destructor of a global runs while Qt's
// objects are half gone.
void exitHook()
{
    QCoreApplication* app = QCoreApplication::instance();
    ArmedRun* armed = app != nullptr ? app->findChild<ArmedRun*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (armed == nullptr) return;
    armed->run->workers().stop();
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

    if (auto* armed = app.findChild<ArmedRun*>(QString(), Qt::FindDirectChildrenOnly)) {
        armed->run = &run;  // armed again, for a later run of the same application (tests)
    } else {
        new ArmedRun(run, app);
        std::atexit(exitHook);
    }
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
    // The exit hook is disarmed with the application object.
    app.reset();
    return 0;
}

}  // namespace zova

#include "ending.moc"
