#include "platform/file_errors.h"

#include <windows.h>

namespace zova::platform {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

}  // namespace

bool isDiskQuotaError(const std::error_code& error)
{
    return error == std::error_code(static_cast<int>(kDiskQuotaExceeded), std::system_category());
}

}  // namespace zova::platform
