/*
 * Builds forum pages in memory and checks which templates are read out of them. The function page
 * puts a post body between the two markers and converts the whole to GBK, and parts lays the
 * resulting set out as four UTF-8 strings for comparison. The tests cover finding the body,
 * undoing the forum's changes to the text, and splitting it at "|". A page whose markers do not
 * match must give four empty parts and a count of 0.
 */
#include "generator/forum_page.h"

#include "support/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zova {
namespace {

using testing::gbk;
using testing::utf8;

// The markers are written out again instead of being taken from the header, so an accidental
// change of the constants there fails MarkersAreExact.
const std::string kStart = R"(<table cellspacing="0" cellpadding="0"><tr><td class="t_f" id="postmessage_4">)";
const std::string kEnd = "</td></tr></table>";

// A forum page around one post body (all in UTF-8, converted as the download does).
Text page(const std::string& body)
{
    // The signature table behind the post ends with the same text as kEnd. Reading up to the last
    // end marker instead of the first would pull the signature into the last piece.
    return gbk("<html><head><meta charset=\"utf-8\"></head><body><div class=\"pl\">\r\n" + kStart + body + kEnd +
               "\r\n<table><tr><td>签名</td></tr></table></body></html>");
}

std::vector<std::string> parts(const TemplateSet& set)
{
    return {utf8(set.cardPageTemplate), utf8(set.slideFragment), utf8(set.thumbPageTemplate), utf8(set.thumbFragment)};
}

TEST(ForumPage, MarkersAreExact)
{
    EXPECT_EQ(std::string(kTemplateBodyStart), kStart);
    EXPECT_EQ(std::string(kTemplateBodyEnd), kEnd);
}

TEST(ForumPage, BodyUnescapedAndSplit)
{
    // Entities are decoded before breaks and list tags are removed, so "&lt;br /&gt;" disappears
    // as well. &amp; is left alone, so "&amp;lt;" does not turn into a tag. In GBK the second byte
    // of 亅 is 0x7C, the same as "|", and must not split the text.
    const struct {
        const char* name;
        std::string body;
        int count;
        std::vector<std::string> expected;
    } cases[] = {
        {"four pieces", "A|B|C|D", 4, {"A", "B", "C", "D"}},
        {"a fifth piece is dropped", "A|B|C|D|E|F", 4, {"A", "B", "C", "D"}},
        {"no separator", "<div>A</div>", 1, {"<div>A</div>", "", "", ""}},
        {"two pieces", "A|B", 2, {"A", "B", "", ""}},
        {"ends are not trimmed", " A \r\n|\r\nB |  |D\r\n", 4, {" A \r\n", "\r\nB ", "  ", "D\r\n"}},
        {"escaped tag", "&lt;a href=&quot;x&quot;&gt;y&lt;/a&gt;|B", 2, {"<a href=\"x\">y</a>", "B", "", ""}},
        {"entities in any letter case", "&LT;b&Gt;&QUOT;&NbSp;", 1, {"<b>\" ", "", "", ""}},
        {"blank", "a&nbsp;&nbsp;b", 1, {"a  b", "", "", ""}},
        {"colon stand-in", "http冒//img.example/a.jpg|冒冒", 2, {"http://img.example/a.jpg", "::", "", ""}},
        {"line breaks keep the break", "line1<br />\nline2<BR />\r\nline3", 1, {"line1\nline2\r\nline3", "", "", ""}},
        {"inserted list tags", "<li>a<LI>b</li>", 1, {"ab</li>", "", "", ""}},
        {"escaped break and list tag are removed too", "x&lt;br /&gt;y&lt;li&gt;z", 1, {"xyz", "", "", ""}},
        {"other entities stay", "&amp;lt; &#60; &copy;", 1, {"&amp;lt; &#60; &copy;", "", "", ""}},
        {"separator only between whole characters", "亅|獄", 2, {"亅", "獄", "", ""}},
        {"Chinese text kept", "轮播图区域|图片地址", 2, {"轮播图区域", "图片地址", "", ""}},
    };
    for (const auto& c : cases) {
        const Text p = page(c.body);
        EXPECT_EQ(parts(templateSetFromForumPage(p)), c.expected) << c.name;
        // The count shows what the parts cannot: for "A|B" the last two are empty because the post
        // has no such pieces, and the count is 2.
        EXPECT_EQ(forumPagePartCount(p), c.count) << c.name;
    }
}

// Both markers must match exactly, including letter case and the post number. The count of 0 tells
// such a page from a post without a separator, which counts as 1.
TEST(ForumPage, MissingOrChangedMarkersGiveNothing)
{
    const std::vector<std::string> none = {"", "", "", ""};
    const std::string upperStart = R"(<TABLE cellspacing="0" cellpadding="0"><tr><td class="t_f" id="postmessage_4">)";
    const std::string otherPost = R"(<table cellspacing="0" cellpadding="0"><tr><td class="t_f" id="postmessage_5">)";
    for (const Text& p : {Text(), gbk("<html>A|B|C|D</html>"), gbk(kStart + "A|B|C|D"), gbk("A|B|C|D" + kEnd),
                          gbk(upperStart + "A|B|C|D" + kEnd), gbk(otherPost + "A|B|C|D" + kEnd),
                          gbk(kStart + "A|B|C|D</TD></TR></TABLE>")}) {
        EXPECT_EQ(parts(templateSetFromForumPage(p)), none) << utf8(p);
        EXPECT_EQ(forumPagePartCount(p), 0) << utf8(p);
    }
}

TEST(ForumPage, FirstBodyAfterTheStartMarker)
{
    // An end marker before the start marker is skipped; a second post is ignored.
    const Text p = gbk(kEnd + "x|y" + kStart + "A|B|C|D" + kEnd + kStart + "E|F|G|H" + kEnd);
    EXPECT_EQ(parts(templateSetFromForumPage(p)), (std::vector<std::string>{"A", "B", "C", "D"}));
}

}  // namespace
}  // namespace zova
