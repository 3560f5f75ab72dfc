// Asks an X window to close, as a window manager's close button does.
#pragma once

namespace zova::testing {

bool sendDeleteWindow(unsigned long window);

}  // namespace zova::testing
