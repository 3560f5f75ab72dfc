/*
 * FcInit loads fontconfig's default configuration; once loaded, further calls change nothing.
 */
#include "platform/font_configuration.h"

#include <fontconfig/fontconfig.h>

namespace zova::platform {

void readFontConfiguration() { FcInit(); }

}  // namespace zova::platform
