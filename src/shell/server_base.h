// The base address of the server that carries the template page and the version notice.
//
// It is a constant of the build (the ZOVA_SERVER_BASE option, checked at configure time:
// http:// or https://, ending with "/"); the program reads no setting that changes it.
#pragma once

namespace zova {

extern const char* const kServerBase;

}  // namespace zova
