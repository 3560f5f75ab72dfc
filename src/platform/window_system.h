// What the window system tells the program beyond Qt's own events.
#pragma once

#include <QtGlobal>

#include <functional>

class QCoreApplication;

namespace zova::platform {

// Calls `destroyed` when the window `window` is destroyed from outside the program (on X,
// another client may destroy any window; Windows lets no other process do that, so there
// it is never called). The watch lives as long as the application object.
void watchWindowDestroyedFromOutside(QCoreApplication& app, quintptr window, std::function<void()> destroyed);

}  // namespace zova::platform
