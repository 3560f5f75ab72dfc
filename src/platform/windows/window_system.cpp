#include "platform/window_system.h"

namespace zova::platform {

// No other process can destroy a window of this one on Windows: nothing to watch.
void watchWindowDestroyedFromOutside(QCoreApplication&, quintptr, std::function<void()>) {}

}  // namespace zova::platform
