/*
 * Supplies a font configuration step that does nothing on Windows.
 */
#include "platform/font_configuration.h"

namespace zova::platform {

void readFontConfiguration() {}

}  // namespace zova::platform
