/*
 * Installs a filter that sees native events before Qt does and runs a callback on the X destroy
 * notice for one window.
 */
#include "platform/window_events.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

namespace zova::platform {

namespace {

class DestroyFilter : public QAbstractNativeEventFilter {
public:
    DestroyFilter(WId window, std::function<void()> destroyed) : window_(window), destroyed_(std::move(destroyed)) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events sent by a client through SendEvent, so it is masked off
        // before comparing.
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == window_) destroyed_();
        return false;
    }

private:
    WId window_;
    std::function<void()> destroyed_;
};

}  // namespace

void watchNativeDestruction(QCoreApplication& app, const QWidget& window, std::function<void()> destroyed)
{
    // winId() creates the native window if there is none yet. The id is read once, so a native
    // window made later is not watched.
    auto* filter = new DestroyFilter(window.winId(), std::move(destroyed));
    app.installNativeEventFilter(filter);
    QObject::connect(&app, &QObject::destroyed, [filter] { delete filter; });
}

}  // namespace zova::platform
