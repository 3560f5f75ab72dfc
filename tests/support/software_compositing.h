// Browser tests draw with Chromium's software compositor.
//
// Under Xvfb the browser's GPU thread renders through a software GL. On a busy machine its
// command buffers can fail to come up ("Failed to send GpuControl.CreateCommandBuffer"),
// and the page then never paints or answers again. The software compositor has no such
// channel, and what the tests look at (layout, events, painted pixels) is the same.
#pragma once

#include <QByteArray>

namespace zova::testing {

inline void useSoftwareCompositing()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-gpu")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
}

}  // namespace zova::testing
