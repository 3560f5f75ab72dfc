// The bundled template set: assembled with the window's defaults it leaves no placeholder
// behind, carries every group, and survives the forum format of the template download.
#include "generator/assembly.h"
#include "generator/forum_page.h"
#include "generator/template_set.h"
#include "templates/templates_index.h"

#include "support/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zova {
namespace {

using testing::gbk;

// Words that are part of another one, such as 图片地址 in 图片地址1, are listed too, since a template may
// leave either behind.
const char* const kPlaceholders[] = {
    "链接地址1", "图片地址1", "左箭头",   "右箭头",   "图片地址", "链接地址", "控制柄区域", "轮播图区域",
    "模块占位",  "消除上方",  "偏移",     "轮播间隔", "海报宽度", "海报高度", "控制宽",     "控制高",
    "默认色",    "焦点色",    "距离边缘", "缩略宽度", "缩总宽",   "边框色",   "边框粗细",   "缩略图偏",
    "zovalunbo", "轮播特效",  "隐藏箭头", "隐藏控制", "热区1",    "热区",
};
// A forgotten comma would join two neighbouring literals into one word that is never found, and
// the test would pass without looking for either. The count catches that.
static_assert(std::size(kPlaceholders) == 30);

CarouselSettings defaultsWithGroups(int count)
{
    CarouselSettings s;
    // Starts at 2 because the record already holds the first group, which keeps its default
    // addresses. A count of 1 adds nothing.
    for (int k = 2; k <= count; ++k) {
        s.groups.push_back({Text(std::string("https://img.example/banner").append(std::to_string(k)).append(".jpg")),
                            Text(std::string("https://shop.example/item").append(std::to_string(k)).append(".html"))});
    }
    return s;
}

TEST(BundledTemplates, FourParts) { EXPECT_TRUE(bundledTemplateSet().hasFourParts()); }

TEST(BundledTemplates, NoPlaceholderLeftAndEveryGroupPresent)
{
    const TemplateSet set = bundledTemplateSet();
    for (const NavigationStyle style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        // One group leaves the insertion points with nothing to insert, five groups fill them. The
        // words must vanish in both cases.
        for (const int count : {1, 5}) {
            CarouselSettings s = defaultsWithGroups(count);
            s.navigationStyle = style;
            const Text module = assembleModuleText(s, set, DateTime{2026, 12, 13, 19, 30, 0});
            const std::string where = (style == NavigationStyle::ControlCard ? "cards, " : "thumbnails, ") +
                                      std::to_string(count) + " groups";
            // An empty module would pass all the searches for leftover words, so it has to be
            // ruled out first.
            ASSERT_FALSE(module.empty()) << where;
            for (const char* word : kPlaceholders) {
                EXPECT_EQ(findText(module, gbk(word), 1, true), -1) << where << ": " << word << " left";
            }
            for (const ImageGroup& g : s.groups) {
                EXPECT_NE(findText(module, g.pictureAddress), -1) << where << ": " << g.pictureAddress.bytes();
                // A group may have no link address, and then there is nothing to look for.
                if (!g.linkAddress.empty()) {
                    EXPECT_NE(findText(module, g.linkAddress), -1) << where << ": " << g.linkAddress.bytes();
                }
            }
            EXPECT_NE(findText(module, Text("zova20261213193000")), -1) << where;
        }
    }
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search goes on behind the inserted text. Otherwise "\n" becoming "<br />\n" would find
    // its own line break again without end. `from` must not be empty, as an empty text is found at
    // every position.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Writes a template as the forum writes a post: colons as 冒, tags and quotes as entities,
// an extra <br /> at every line break.
std::string forumEscaped(std::string_view utf8Template)
{
    std::string t(utf8Template);
    t = replaceAll(t, ":", "冒");
    t = replaceAll(t, "<", "&lt;");
    t = replaceAll(t, ">", "&gt;");
    t = replaceAll(t, "\"", "&quot;");
    // Comes last, because the brackets of the added <br /> would otherwise be turned into &lt; and
    // &gt; by the steps above.
    t = replaceAll(t, "\n", "<br />\n");
    return t;
}

// Equality also limits what the bundled templates may contain: a "|", 冒, &nbsp;, <br /> or bare
// <li> in one of them would be split at, changed or removed when the page is read, and the
// comparison would fail.
TEST(BundledTemplates, SurviveTheForumFormat)
{
    // The pieces are assigned by position, so they are joined in the order card page, slide,
    // thumbnail page, thumbnail fragment.
    const std::string body =
        forumEscaped(resources::cardPageTemplateUtf8()) + "|" + forumEscaped(resources::slideFragmentUtf8()) + "|" +
        forumEscaped(resources::thumbPageTemplateUtf8()) + "|" + forumEscaped(resources::thumbFragmentUtf8());
    const Text page =
        gbk(std::string("<html><body>") + kTemplateBodyStart + body + kTemplateBodyEnd + "</body></html>");
    const TemplateSet downloaded = templateSetFromForumPage(page);
    const TemplateSet bundled = bundledTemplateSet();
    EXPECT_EQ(downloaded.cardPageTemplate, bundled.cardPageTemplate);
    EXPECT_EQ(downloaded.slideFragment, bundled.slideFragment);
    EXPECT_EQ(downloaded.thumbPageTemplate, bundled.thumbPageTemplate);
    EXPECT_EQ(downloaded.thumbFragment, bundled.thumbFragment);
}

}  // namespace
}  // namespace zova
