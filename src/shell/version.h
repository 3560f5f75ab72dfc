// The program's own version: the project version of the build (CMakeLists.txt at the
// root), which also names the packed program's extraction folder.
#pragma once

namespace zova {

extern const char* const kOwnVersion;

}  // namespace zova
