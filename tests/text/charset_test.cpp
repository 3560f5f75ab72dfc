#include "text/charset.h"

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

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::string gbk;
};

TEST(CharsetTest, Utf8ToLocal)
{
    const Utf8Case cases[] = {
        {"Chinese", kNoticeUtf8, kNoticeGbk},
        {"ASCII unchanged", "<div class=\"a|b\">x &amp; y</div>\r\n", "<div class=\"a|b\">x &amp; y</div>\r\n"},
        {"empty", "", ""},
        {"cut at the first zero byte", std::string("ab\0\xE4\xB8\xAD", 6), "ab"},
        {"euro sign is 0x80", "1\xE2\x82\xAC", "1\x80"},
        {"亅 and 獄 keep their ASCII second bytes", "亅獄", "\x81|\xAAz"},
        {"emoji is one question mark", "a\xF0\x9F\x98\x80" "b中", "a?b\xD6\xD0"},
        {"character outside GBK", "a\xE0\xB8\x81" "b", "a?b"},  // Thai letter
        {"stray continuation byte", "a\x80" "b", "a?b"},
        {"truncated sequence before ASCII", "a\xE4\xB8" "b", "a?b"},
        {"truncated sequence at the end", "ab\xE4\xB8", "ab?"},
        {"invalid byte", "a\xFF" "b", "a?b"},
        {"overlong form", "a\xC0\xAF" "b", "a??b"},
        {"encoded surrogate", "a\xED\xA0\x80" "b", "a???b"},
        {"user-defined character", "\xEE\x80\x80", "\xAA\xA1"},  // U+E000
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(utf8ToLocal(c.utf8).bytes(), c.gbk) << c.name;
    }
}

TEST(CharsetTest, LocalToUtf8AndBack)
{
    EXPECT_EQ(localToUtf8(Text(kNoticeGbk)), kNoticeUtf8);
    EXPECT_EQ(localToUtf8(Text("\x80")), "\xE2\x82\xAC");
    // A lone lead byte before ASCII does not swallow the ASCII byte.
    EXPECT_EQ(localToUtf8(Text("\xD6 a")), "? a");
    EXPECT_EQ(toWide("\x81\x7F", 936), u"?\x7F");
    EXPECT_EQ(localToUtf8(Text("a\xD6")), "a?");
    EXPECT_EQ(localToUtf8(Text("\xFF" "a")), "?a");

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
    // 21791 GBK characters plus the 1894 codes of the three user-defined areas.
    EXPECT_EQ(mapped, 21791 + 1894);
}

TEST(CharsetTest, WideConversions)
{
    EXPECT_EQ(toWide("a\xE4\xB8\xAD"), u"a中");
    EXPECT_EQ(toWide("a\xD6\xD0", 936), u"a中");
    EXPECT_EQ(toWide("a\xD6\xD0", 0), u"a中");
    EXPECT_EQ(fromWide(u"a中"), "a\xD6\xD0");
    EXPECT_EQ(fromWide(u"a中", 65001), "a\xE4\xB8\xAD");
    EXPECT_EQ(fromWide(u"€", 936), "\x80");
    // Emoji (a surrogate pair) is one "?"; a lone surrogate is one "?" too.
    EXPECT_EQ(fromWide(u"x\U0001F600y", 936), "x?y");
    EXPECT_EQ(fromWide(std::u16string{u'x', char16_t(0xD800), u'y'}, 936), "x?y");
    EXPECT_EQ(fromWide(std::u16string{u'x', char16_t(0xDC00)}, 65001), "x?");
    // Input ends at its first zero character.
    EXPECT_EQ(fromWide(std::u16string(u"ab\0cd", 5), 936), "ab");
    EXPECT_EQ(toWide(std::string_view("ab\0cd", 5)), u"ab");
    EXPECT_EQ(toWide(""), u"");
    EXPECT_EQ(fromWide(u""), "");
}

TEST(CharsetTest, LongInputsCrossTheConversionBuffers)
{
    std::string utf8;
    std::string gbk;
    for (int i = 0; i < 5000; ++i) {
        utf8 += kNoticeUtf8 + "\xF0\x9F\x98\x80" + "x";
        gbk += kNoticeGbk + "?x";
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
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace zova
