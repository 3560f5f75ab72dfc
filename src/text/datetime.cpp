/*
 * Reads, checks and formats local date-times. parseDateTime accepts one fixed layout and returns a
 * value only when each field is in range. 时间_到文本 takes such a value or the current time, has
 * splitDateTime turn it into texts, and joins the pieces that format and part select. Nothing here
 * keeps state between calls.
 */
#include "text/datetime.h"

#include "platform/clock.h"

#include <string>

namespace zova {

namespace {

// GBK unit words of the Chinese layout.
constexpr const char* kYear = "\xC4\xEA";    // 年
constexpr const char* kMonth = "\xD4\xC2";   // 月
constexpr const char* kDay = "\xC8\xD5";     // 日
constexpr const char* kHour = "\xCA\xB1";    // 时
constexpr const char* kMinute = "\xB7\xD6";  // 分
constexpr const char* kSecond = "\xC3\xEB";  // 秒
// "时间_到文本() 命令参数填写有误"
constexpr const char* kBadArguments =
    "\xCA\xB1\xBC\xE4_\xB5\xBD\xCE\xC4\xB1\xBE() \xC3\xFC\xC1\xEE\xB2\xCE\xCA\xFD\xCC\xEE\xD0\xB4\xD3\xD0\xCE\xF3";

// Pads with zeros on the left up to two characters, so 7 gives "07" and 12 stays "12". A longer
// number is kept whole.
Text twoDigits(int value)
{
    std::string s = std::to_string(value);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return Text(std::move(s));
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so m must already be known to lie in 1 to 12.
int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

// Takes plain digits only, so a sign or blank fails. The caller must make sure that at + count
// stays within the text. On failure, value holds the digits read so far.
bool readDigits(std::string_view s, size_t at, size_t count, int& value)
{
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

DateTime currentLocalDateTime()
{
    const platform::LocalTime t = platform::localTimeNow();
    return DateTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::optional<DateTime> parseDateTime(std::string_view text)
{
    // YYYY-MM-DD hh:mm:ss
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    DateTime d;
    // The length test above keeps these fixed offsets inside the text.
    if (!readDigits(text, 0, 4, d.year) || !readDigits(text, 5, 2, d.month) || !readDigits(text, 8, 2, d.day) ||
        !readDigits(text, 11, 2, d.hour) || !readDigits(text, 14, 2, d.minute) || !readDigits(text, 17, 2, d.second)) {
        return std::nullopt;
    }
    // The month is tested before daysInMonth uses it as an index, so this order matters.
    // 2024-02-29 passes and 2023-02-29 does not. Hour, minute and second need only an upper limit,
    // because readDigits never yields a negative number.
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) || d.hour > 23 ||
        d.minute > 59 || d.second > 59) {
        return std::nullopt;
    }
    return d;
}

DateTimeParts splitDateTime(const DateTime& moment)
{
    // The year is not padded: year 5 becomes "5", while the other fields always have at least two
    // digits.
    return DateTimeParts{
        Text(std::to_string(moment.year)), twoDigits(moment.month), twoDigits(moment.day), twoDigits(moment.hour),
        twoDigits(moment.minute),          twoDigits(moment.second)};
}

Text 时间_到文本(std::optional<DateTime> moment, int format, int part)
{
    // This range check lets the default branches below stand for exactly format 3 and part 5.
    if (format < 0 || format > 3 || part < 0 || part > 5) return Text(kBadArguments);
    const DateTimeParts p = splitDateTime(moment ? *moment : currentLocalDateTime());
    const Text &Y = p.year, &M = p.month, &D = p.day, &h = p.hour, &m = p.minute, &s = p.second;

    switch (format) {
    case 0:  // unit words
        switch (part) {
        case 0: return concat({Y, kYear, M, kMonth, D, kDay, h, kHour, m, kMinute, s, kSecond});
        case 1: return concat({Y, kYear, M, kMonth, D, kDay});
        case 2: return concat({M, kMonth, D, kDay});
        case 3: return concat({h, kHour, m, kMinute, s, kSecond});
        case 4: return concat({h, kHour, m, kMinute});
        default: return concat({m, kMinute, s, kSecond});
        }
    case 1:  // dash and colon
        switch (part) {
        case 0: return concat({Y, "-", M, "-", D, " ", h, ":", m, ":", s});
        case 1: return concat({Y, "-", M, "-", D});
        case 2: return concat({M, "-", D});
        case 3: return concat({h, ":", m, ":", s});
        case 4: return concat({h, ":", m});
        default: return concat({m, ":", s});
        }
    // Part 0 reads like 2026/01/02 03/04/05.
    case 2:  // slash, also between the fields of the time
        switch (part) {
        case 0: return concat({Y, "/", M, "/", D, " ", h, "/", m, "/", s});
        case 1: return concat({Y, "/", M, "/", D});
        case 2: return concat({M, "/", D});
        case 3: return concat({h, "/", m, "/", s});
        case 4: return concat({h, "/", m});
        default: return concat({m, "/", s});
        }
    // Part 0 reads like 20260102030405.
    default:  // digits only
        switch (part) {
        case 0: return concat({Y, M, D, h, m, s});
        case 1: return concat({Y, M, D});
        case 2: return concat({M, D});
        case 3: return concat({h, m, s});
        case 4: return concat({h, m});
        default: return concat({m, s});
        }
    }
}

}  // namespace zova
