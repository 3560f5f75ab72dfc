// The stored shop page that the preview shows around the module, embedded as GBK bytes.
#pragma once

#include <string_view>

namespace zova::resources {

// The whole page in GBK; holds the insertion marker once, as the only content of the
// full-width user-defined area.
std::string_view shopPageGbk();

}  // namespace zova::resources
