#include "text/charset.h"

#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zova {
namespace {

// "发现新版本是否需要前往更新！" in GBK.
const std::string kNoticeGbk =
    "\xB7\xA2\xCF\xD6\xD0\xC2\xB0\xE6\xB1\xBE\xCA\xC7\xB7\xF1\xD0\xE8\xD2\xAA\xC7\xB0\xCD\xF9\xB8\xFC\xD0\xC2\xA3\xA1";
const std::string kNoticeUtf8 = "发现新版本是否需要前往更新！";

// One table of conversion cases for both systems. `result` is what Windows' own conversion
// gives (the reference); `onIconv`, where given, is where the iconv build differs from it,
// on purpose: those differences are listed here and nowhere else.
struct Case {
    const char* name;
    std::string input;
    std::string result;
    const char* onIconv = nullptr;
};

#ifdef _WIN32
constexpr bool kIconv = false;
#else
constexpr bool kIconv = true;
#endif

std::string expected(const Case& c) { return kIconv && c.onIconv ? std::string(c.onIconv) : c.result; }

TEST(CharsetTest, Utf8ToLocal)
{
    const Case cases[] = {
        {"Chinese", kNoticeUtf8, kNoticeGbk},
        {"ASCII unchanged", "<div class=\"a|b\">x &amp; y</div>\r\n", "<div class=\"a|b\">x &amp; y</div>\r\n"},
        {"empty", "", ""},
        {"cut at the first zero byte", std::string("ab\0\xE4\xB8\xAD", 6), "ab"},
        {"euro sign is 0x80", "1\xE2\x82\xAC", "1\x80"},
        {"亅 and 獄 keep their ASCII second bytes", "亅獄", "\x81|\xAAz"},
        // Outside the BMP: one "?" for each of the two UTF-16 units.
        {"emoji is two question marks",
         "a\xF0\x9F\x98\x80"
         "b中",
         "a??b\xD6\xD0"},
        {"character outside GBK",
         "a\xE0\xB8\x81"
         "b",
         "a?b"},  // Thai letter
        {"stray continuation byte",
         "a\x80"
         "b",
         "a?b"},
        {"truncated sequence before ASCII",
         "a\xE4\xB8"
         "b",
         "a?b"},
        {"truncated sequence at the end", "ab\xE4\xB8", "ab?"},
        {"invalid byte",
         "a\xFF"
         "b",
         "a?b"},
        {"overlong form",
         "a\xC0\xAF"
         "b",
         "a??b"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", "?????"},
        // Windows takes ED A0 and F4 90 as the start of a sequence; iconv's side replaces
        // each byte that cannot start or continue one (Unicode's "maximal subpart").
        {"encoded surrogate",
         "a\xED\xA0\x80"
         "b",
         "a??b", "a???b"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "???", "????"},
        {"user-defined area", "\xEE\x80\x80", "\xAA\xA1"},                     // U+E000
        {"private use for an empty symbol code", "\xEE\x9D\xA6", "\xA2\xAB"},  // U+E766
        {"private use for FE50", "\xEE\xA0\x95", "\xFE\x50"},                  // U+E815
        {"private use for the byte FF", "\xEF\xA3\xB5", "\xFF"},               // U+F8F5
        // Windows' best-fit replacements for characters GBK lacks; iconv's side gives "?".
        {"yen sign best fit", "\xC2\xA5", "\xA3\xA4", "?"},
        {"cent sign best fit", "\xC2\xA2", "\xA1\xE9", "?"},
        {"broken bar best fit to ASCII", "\xC2\xA6", "|", "?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToLocal(c.input).bytes(), expected(c)) << c.name;
    }
}

TEST(CharsetTest, LocalToUtf8)
{
    const Case cases[] = {
        {"Chinese", kNoticeGbk, kNoticeUtf8},
        {"euro sign", "\x80", "\xE2\x82\xAC"},
        {"lone lead byte at the end", "a\xD6", "a?"},
        {"byte FF",
         "\xFF"
         "a",
         "\xEF\xA3\xB5"
         "a"},
        {"user-defined area", "\xAA\xA1", "\xEE\x80\x80"},
        {"empty symbol code", "\xA6\xD9", "\xEE\x9E\x8D"},  // U+E78D
        {"lead byte before a byte that cannot follow it", "\x81\xFF", "?", "?\xEF\xA3\xB5"},
        // Windows takes a lead byte and the byte after it as one bad character even when
        // that byte is ASCII, so the ASCII byte is lost; iconv's side keeps it.
        {"lead byte before a space", "\xD6 a", "?a", "? a"},
        {"lead byte before 0x7F", "\x81\x7F", "?", "?\x7F"},
        {"lead byte before a digit",
         "\x81\x30"
         "1",
         "?1", "?01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localToUtf8(Text(c.input)), expected(c)) << c.name;
    }
}

TEST(CharsetTest, EveryTwoByteCodeRoundTrips)
{
    // Every two-byte code that decodes comes back to the same bytes.
    int mapped = 0;
    for (int a = 0x81; a <= 0xFE; ++a) {
        for (int b = 0x40; b <= 0xFE; ++b) {
            if (b == 0x7F) continue;
            const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
            const std::u16string wide = toWide(bytes, 936);
            ASSERT_EQ(wide.size(), 1u) << std::hex << a << ' ' << b;
            if (wide[0] == u'?') continue;
            ++mapped;
            EXPECT_EQ(fromWide(wide, 936), bytes) << std::hex << a << ' ' << b;
        }
    }
    // 21791 GBK characters, the 1894 codes of the three user-defined areas and the 255
    // codes GBK leaves empty that code page 936 gives private use characters: all of them.
    EXPECT_EQ(mapped, 21791 + 1894 + 255);
    EXPECT_EQ(mapped, 126 * 190);
}

TEST(CharsetTest, WideConversions)
{
    EXPECT_EQ(toWide("a\xE4\xB8\xAD"), u"a中");
    EXPECT_EQ(toWide("a\xD6\xD0", 936), u"a中");
    EXPECT_EQ(toWide("a\xD6\xD0", 0), u"a中");
    EXPECT_EQ(fromWide(u"a中"), "a\xD6\xD0");
    EXPECT_EQ(fromWide(u"a中", 65001), "a\xE4\xB8\xAD");
    EXPECT_EQ(fromWide(u"€", 936), "\x80");
    // Emoji (a surrogate pair) is a "?" for each unit; a lone surrogate is one "?", and
    // U+FFFD in UTF-8.
    EXPECT_EQ(fromWide(u"x\U0001F600y", 936), "x??y");
    EXPECT_EQ(fromWide(std::u16string{u'x', char16_t(0xD800), u'y'}, 936), "x?y");
    EXPECT_EQ(fromWide(std::u16string{u'x', char16_t(0xDC00)}, 65001), "x\xEF\xBF\xBD");
    EXPECT_EQ(fromWide(u"\uF8F5\uE864", 936), "\xFF\xFE\xA0");
    // Input ends at its first zero character.
    EXPECT_EQ(fromWide(std::u16string(u"ab\0cd", 5), 936), "ab");
    EXPECT_EQ(toWide(std::string_view("ab\0cd", 5)), u"ab");
    EXPECT_EQ(toWide(""), u"");
    EXPECT_EQ(fromWide(u""), "");
}

// Plain ASCII does not go through the system's conversion: it must come out exactly as
// the system's conversion gives it, in every code page, cut at a zero the same way.
TEST(CharsetTest, AsciiAsTheSystemConvertsIt)
{
    std::string ascii;
    for (int c = 1; c < 0x80; ++c)
        ascii += char(c);
    const std::u16string wideAscii(ascii.begin(), ascii.end());
    for (const int codePage : {0, 936, 65001}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(toWide(ascii, codePage), zova::platform::codePageToUtf16(ascii, codePage));
        EXPECT_EQ(fromWide(wideAscii, codePage), zova::platform::utf16ToCodePage(wideAscii, codePage));
        const std::string cut("ab\0\xD6\xD0", 5);
        EXPECT_EQ(toWide(cut, codePage), u"ab");
        EXPECT_EQ(fromWide(std::u16string(u"ab\0中", 4), codePage), "ab");
    }
    // A text with one character past ASCII is converted whole, by the system.
    EXPECT_EQ(toWide(ascii + "\xD6\xD0", 936), wideAscii + u"中");
    EXPECT_EQ(fromWide(wideAscii + u"中", 936), ascii + "\xD6\xD0");
}

TEST(CharsetTest, LongInputsCrossTheConversionBuffers)
{
    std::string utf8;
    std::string gbk;
    for (int i = 0; i < 5000; ++i) {
        utf8 += kNoticeUtf8 + "\xF0\x9F\x98\x80" + "x";
        gbk += kNoticeGbk + "??x";
    }
    EXPECT_EQ(utf8ToLocal(utf8).bytes(), gbk);
    EXPECT_EQ(localToUtf8(Text(kNoticeGbk + kNoticeGbk)), kNoticeUtf8 + kNoticeUtf8);
}

TEST(CharsetTest, ConcurrentConversionsShareNothing)
{
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                if (utf8ToLocal(kNoticeUtf8 + "\xE4\xB8").bytes() != kNoticeGbk + "?") ++wrong[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace zova
