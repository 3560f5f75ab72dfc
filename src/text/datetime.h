// Local date-time values and the date-time formatter.
#pragma once

#include "text/text.h"

#include <optional>

namespace zova {

struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The current local date and time, to the second.
DateTime currentLocalDateTime();

// Parses "YYYY-MM-DD hh:mm:ss"; nullopt when the text is not of that form or a field is
// out of range (year 0001-9999, a real calendar day, hour 0-23, minute and second 0-59).
std::optional<DateTime> parseDateTime(std::string_view text);

struct DateTimeParts {
    Text year;
    Text month;
    Text day;
    Text hour;
    Text minute;
    Text second;
};

DateTimeParts splitDateTime(const DateTime& moment);

// format 0..3 (unit words, dash and colon, slash, digits only), part 0..5 (whole, date,
// month and day, time, hour and minute, minute and second). Other values give
// "时间_到文本() 命令参数填写有误" (as GBK). An absent moment means now, read once.
// Part 0 of format 0 reads like 2026年01月02日03时04分05秒.
Text 时间_到文本(std::optional<DateTime> moment = std::nullopt, int format = 0, int part = 0);

}  // namespace zova
