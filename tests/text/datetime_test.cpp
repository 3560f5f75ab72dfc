/*
 * Checks how a DateTime is split into text fields, laid out by format and part number, and read
 * back from text. The layout and bad-argument tests share one moment, 2026-01-02 03:04:05, whose
 * one-digit fields expose a lost zero. Layouts are compared as GBK bytes. Only the test that
 * passes no moment depends on the clock.
 */
#include "text/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace zova {
namespace {

// Comes back as an ordinary text when format or part is out of range, so these bytes must match
// exactly.
const char* const kBadArguments =
    "\xCA\xB1\xBC\xE4_\xB5\xBD\xCE\xC4\xB1\xBE() \xC3\xFC\xC1\xEE\xB2\xCE\xCA\xFD\xCC\xEE\xD0\xB4\xD3\xD0\xCE\xF3";

TEST(DateTimeTest, SplitPadsEverythingButTheYear)
{
    const DateTimeParts p = splitDateTime(DateTime{2026, 1, 2, 3, 4, 5});
    EXPECT_EQ(p.year.bytes(), "2026");
    EXPECT_EQ(p.month.bytes(), "01");
    EXPECT_EQ(p.day.bytes(), "02");
    EXPECT_EQ(p.hour.bytes(), "03");
    EXPECT_EQ(p.minute.bytes(), "04");
    EXPECT_EQ(p.second.bytes(), "05");
    // Year 987 keeps its three digits while second 0 becomes "00": fields are padded to two digits
    // and the year is left alone.
    const DateTimeParts q = splitDateTime(DateTime{987, 12, 31, 23, 59, 0});
    EXPECT_EQ(q.year.bytes(), "987");
    EXPECT_EQ(q.month.bytes(), "12");
    EXPECT_EQ(q.second.bytes(), "00");
}

TEST(DateTimeTest, AllTwentyFourLayouts)
{
    // Unit words in GBK: 年 月 日 时 分 秒.
    const std::string Y = "\xC4\xEA", M = "\xD4\xC2", D = "\xC8\xD5", h = "\xCA\xB1", m = "\xB7\xD6", s = "\xC3\xEB";
    // The format picks the separators, the part picks the fields: all, date, month and day, time,
    // hour and minute, minute and second. Formats 0 and 3 put nothing between date and time, 1 and
    // 2 a space.
    const struct {
        int format;
        int part;
        std::string expected;
    } cases[] = {
        {0, 0, "2026" + Y + "01" + M + "02" + D + "03" + h + "04" + m + "05" + s},
        {0, 1, "2026" + Y + "01" + M + "02" + D},
        {0, 2, "01" + M + "02" + D},
        {0, 3, "03" + h + "04" + m + "05" + s},
        {0, 4, "03" + h + "04" + m},
        {0, 5, "04" + m + "05" + s},
        {1, 0, "2026-01-02 03:04:05"},
        {1, 1, "2026-01-02"},
        {1, 2, "01-02"},
        {1, 3, "03:04:05"},
        {1, 4, "03:04"},
        {1, 5, "04:05"},
        {2, 0, "2026/01/02 03/04/05"},
        {2, 1, "2026/01/02"},
        {2, 2, "01/02"},
        {2, 3, "03/04/05"},
        {2, 4, "03/04"},
        {2, 5, "04/05"},
        {3, 0, "20260102030405"},
        {3, 1, "20260102"},
        {3, 2, "0102"},
        {3, 3, "030405"},
        {3, 4, "0304"},
        {3, 5, "0405"},
    };
    const DateTime moment{2026, 1, 2, 3, 4, 5};
    for (const auto& c : cases) {
        EXPECT_EQ(时间_到文本(moment, c.format, c.part).bytes(), c.expected) << c.format << "/" << c.part;
    }
    // Without a part the whole stamp comes out, as with part 0.
    EXPECT_EQ(时间_到文本(DateTime{2014, 11, 27, 9, 5, 3}, 3).bytes(), "20141127090503");
}

TEST(DateTimeTest, BadArgumentsGiveTheFixedText)
{
    const DateTime moment{2026, 1, 2, 3, 4, 5};
    // The first element names std::pair because bare braces give the list no type to deduce.
    for (const auto& [format, part] : {std::pair{4, 0}, {-1, 0}, {0, 6}, {0, -1}, {3, 99}}) {
        EXPECT_EQ(时间_到文本(moment, format, part).bytes(), kBadArguments) << format << "/" << part;
    }
}

TEST(DateTimeTest, AbsentMomentMeansNow)
{
    // The clock may tick between the reads: accept the text of either neighbouring reading.
    const DateTime before = currentLocalDateTime();
    const Text stamp = 时间_到文本(std::nullopt, 3);
    const DateTime after = currentLocalDateTime();
    EXPECT_TRUE(stamp == 时间_到文本(before, 3) || stamp == 时间_到文本(after, 3)) << stamp.bytes();
    EXPECT_EQ(stamp.length(), 14);
    EXPECT_TRUE(parseDateTime(时间_到文本(before, 1, 0).view()).has_value());
}

TEST(DateTimeTest, ParseAcceptsOnlyTheExactForm)
{
    EXPECT_EQ(parseDateTime("2026-01-02 03:04:05"), (DateTime{2026, 1, 2, 3, 4, 5}));
    EXPECT_EQ(parseDateTime("2024-02-29 23:59:59"), (DateTime{2024, 2, 29, 23, 59, 59}));
    // The near misses include days the month lacks (29 February 2023, 31 April) and "+026", which
    // has the right length but a sign where a digit belongs.
    for (const char* bad : {"", "2026-01-02", "2026-01-02T03:04:05", "2026-1-02 03:04:05", "2026-01-02 03:04:05 ",
                            "2026-13-01 00:00:00", "2026-00-01 00:00:00", "2023-02-29 00:00:00", "2026-04-31 00:00:00",
                            "2026-01-02 24:00:00", "2026-01-02 00:60:00", "2026-01-02 00:00:60", "0000-01-01 00:00:00",
                            "20x6-01-02 03:04:05", "+026-01-02 03:04:05"}) {
        EXPECT_FALSE(parseDateTime(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace zova
