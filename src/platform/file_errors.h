// File errors that have no portable condition in std::errc.
#pragma once

#include <system_error>

namespace zova::platform {

// The user's disk quota is used up (Linux EDQUOT, Windows ERROR_DISK_QUOTA_EXCEEDED).
bool isDiskQuotaError(const std::error_code& error);

}  // namespace zova::platform
