/*
 * Recognises EDQUOT in the generic category, the one lastError() in files.cpp uses.
 */
#include "platform/file_errors.h"

#include <cerrno>

namespace zova::platform {

bool isDiskQuotaError(const std::error_code& error)
{
    return error == std::error_code(EDQUOT, std::generic_category());
}

}  // namespace zova::platform
