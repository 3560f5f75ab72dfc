// The system's clock and time zone.
#pragma once

namespace zova::platform {

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The current local date and time, to the second.
LocalTime localTimeNow();

}  // namespace zova::platform
