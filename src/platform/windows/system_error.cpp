/*
 * Translates Windows error numbers through a single switch in which several numbers can share one
 * portable condition. lastError() puts the calling thread's last error through the same switch, so
 * call it directly after the Windows call that failed: another one in between may overwrite the
 * value.
 */
#include "platform/windows/system_error.h"

#include <windows.h>

namespace zova::platform::windows {

std::error_code errorCode(unsigned long windowsError)
{
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME: return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED: return std::make_error_code(std::errc::permission_denied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return std::make_error_code(std::errc::device_or_resource_busy);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::make_error_code(std::errc::file_exists);
    case ERROR_DIRECTORY: return std::make_error_code(std::errc::not_a_directory);
    case ERROR_WRITE_PROTECT: return std::make_error_code(std::errc::read_only_file_system);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return std::make_error_code(std::errc::not_enough_memory);
    case ERROR_FILE_TOO_LARGE: return std::make_error_code(std::errc::file_too_large);
    // The system category keeps the number, so message() can still give the system's own text.
    // Zero, meaning success, lands here too and gives a code that tests as false.
    default: return {static_cast<int>(windowsError), std::system_category()};
    }
}

std::error_code lastError() { return errorCode(::GetLastError()); }

}  // namespace zova::platform::windows
