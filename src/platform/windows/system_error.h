// Windows error numbers as std::error_code: the portable condition where one fits (so that
// callers compare with std::errc and messages read the same on every system), else the
// system's own number.
#pragma once

#include <system_error>

namespace zova::platform::windows {

std::error_code errorCode(unsigned long windowsError);
// GetLastError() as an error code.
std::error_code lastError();

}  // namespace zova::platform::windows
