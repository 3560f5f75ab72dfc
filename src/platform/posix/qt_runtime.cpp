#include "platform/qt_runtime.h"

namespace zova::platform {

// The system's Qt installation: nothing is carried.
QString carriedQtFolder(const QString&) { return {}; }
void useCarriedQtPlugins(const QString&) {}
void applyCarriedStyle(QApplication&, const QString&) {}

}  // namespace zova::platform
