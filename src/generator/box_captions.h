// The names that messages give the window's boxes, for the window and zova-assemble alike.
#pragma once

#include <string>
#include <string_view>

namespace zova {

// The caption of the box that shows a settings file's text, by the text's key:
// "moduleWidth" -> "模块宽度", "groups[2].linkAddress" -> "第3组链接地址" (UTF-8). Empty
// for a key no box shows.
std::string boxCaption(std::string_view key);

// Why a settings file whose text at `key` holds a NUL is refused (UTF-8): no text keeps
// what follows the NUL, so the file is not opened rather than cut short.
std::string nulInTextMessage(std::string_view key);

}  // namespace zova
