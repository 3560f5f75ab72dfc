/*
 * Calls a function when one particular window receives WM_DESTROY. A filter on the application
 * compares the window of each such message and runs the callback while the message is still being
 * handled.
 */
#include "platform/window_events.h"

#include <QAbstractNativeEventFilter>

#include <windows.h>

namespace zova::platform {

namespace {

class DestroyFilter : public QAbstractNativeEventFilter {
public:
    DestroyFilter(WId window, std::function<void()> destroyed) : window_(window), destroyed_(std::move(destroyed)) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG") return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DESTROY && reinterpret_cast<WId>(msg->hwnd) == window_) destroyed_();
        // False passes the message on, so Qt still handles it.
        return false;
    }

private:
    WId window_;
    std::function<void()> destroyed_;
};

}  // namespace

void watchNativeDestruction(QCoreApplication& app, const QWidget& window, std::function<void()> destroyed)
{
    auto* filter = new DestroyFilter(window.winId(), std::move(destroyed));
    app.installNativeEventFilter(filter);
    // Installing a filter does not hand over ownership, so it is deleted with the application
    // object.
    QObject::connect(&app, &QObject::destroyed, [filter] { delete filter; });
}

}  // namespace zova::platform
