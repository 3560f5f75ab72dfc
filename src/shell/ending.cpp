#include "shell/ending.h"

#include "shell/global_state.h"
#include "shell/instance_activation.h"
#include "shell/preview_command.h"
#include "shell/workers.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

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

}  // namespace

void armEnding(QApplication& app, QWidget& mainWindow, Workers& workers)
{
    // Closing the main window ends the program, whatever other windows are open.
    QObject::connect(&mainWindow, &QObject::destroyed, [] { QCoreApplication::exit(0); });
    // Owned by the application object, which removes it when it goes.
    auto* filter = new MainWindowDestroyFilter(mainWindow.winId());
    app.installNativeEventFilter(filter);
    QObject::connect(&app, &QObject::destroyed, [filter] { delete filter; });

    armedWorkers = &workers;
    std::atexit(exitHook);
}

int endProgram(std::unique_ptr<QApplication> app, Workers& workers)
{
    workers.stop();
    endPreview();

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
