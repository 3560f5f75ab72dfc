// The bundled template files, embedded as UTF-8 bytes.
#pragma once

#include <string_view>

namespace zova::resources {

std::string_view cardPageTemplateUtf8();
std::string_view slideFragmentUtf8();
std::string_view thumbPageTemplateUtf8();
std::string_view thumbFragmentUtf8();

}  // namespace zova::resources
