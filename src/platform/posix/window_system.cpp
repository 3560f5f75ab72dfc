/*
 * Watches the native event stream for the destruction of one window, given by its id, and calls
 * back on the thread that handles the events.
 */
#include "platform/window_system.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>

#include <xcb/xcb.h>

namespace zova::platform {

namespace {

class DestroyFilter : public QAbstractNativeEventFilter {
public:
    DestroyFilter(quintptr window, std::function<void()> destroyed) : window_(window), destroyed_(std::move(destroyed)) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        // The message is an xcb event only under this type name, so the casts below depend on this
        // check.
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // With the SendEvent bit masked off, 0x91 and 0x11 both read as 17, XCB_DESTROY_NOTIFY.
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == window_) destroyed_();
        // False lets Qt handle the event too, even after the callback ran.
        return false;
    }

private:
    quintptr window_;
    std::function<void()> destroyed_;
};

}  // namespace

void watchWindowDestroyedFromOutside(QCoreApplication& app, quintptr window, std::function<void()> destroyed)
{
    // Owned by the application object, which removes it when it goes.
    auto* filter = new DestroyFilter(window, std::move(destroyed));
    app.installNativeEventFilter(filter);
    QObject::connect(&app, &QObject::destroyed, [filter] { delete filter; });
}

}  // namespace zova::platform
