/*
 * Reads the system's local time into a LocalTime, down to whole seconds.
 */
#include "platform/clock.h"

#include <windows.h>

namespace zova::platform {

LocalTime localTimeNow()
{
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace zova::platform
