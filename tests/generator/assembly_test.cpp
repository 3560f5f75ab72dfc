/*
 * Turns carousel settings and small hand-made templates into module text and compares the result
 * with exact strings. Settings start from withGroups or the defaults, templates come from pages or
 * a written-out TemplateSet, and assemble runs the two together and converts the GBK result to
 * UTF-8 for the comparison. The generation time is passed in as a value, so the module id in the
 * output is the same on each run. The cases cover computed numbers, copied texts, the order in
 * which placeholders are replaced, and the links made from hotspots.
 */
#include "generator/assembly.h"
#include "generator/template_set.h"

#include "support/texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zova {
namespace {

using testing::gbk;
using testing::utf8;

// Hour, minute and second have one digit here, so the id made from this time, 20141127090503, also
// shows that they are padded to two.
const DateTime kTime{2014, 11, 27, 9, 5, 3};

// A settings record with `count` groups: p1/l1 for the first, p2/l2 ... for the others.
CarouselSettings withGroups(int count)
{
    CarouselSettings s;
    // A new record already holds a group. It is dropped so that `count` alone sets the number of
    // groups.
    s.groups.clear();
    for (int k = 1; k <= count; ++k) {
        const std::string number = std::to_string(k);
        s.groups.push_back({Text(std::string("p").append(number)), Text(std::string("l").append(number))});
    }
    return s;
}

// The same page text goes in as the card page and as the thumbnail page, so a test gets the same
// page under either navigation style. The member order is card page, slide fragment, thumbnail
// page, thumbnail fragment.
TemplateSet pages(std::string_view utf8Page, std::string_view slide = "", std::string_view thumb = "")
{
    return TemplateSet{gbk(utf8Page), gbk(slide), gbk(utf8Page), gbk(thumb)};
}

std::string assemble(const CarouselSettings& s, const TemplateSet& t, const DateTime& time = kTime)
{
    return utf8(assembleModuleText(s, t, time));
}

// The text has no exponent, no trailing zeros and no sign on zero: 1e15 is written out in full and
// -0.0 gives "0". 2147483647.5 lies beyond a 32-bit integer and still keeps its half.
TEST(DecimalText, WholeAndHalfValuesInPlainNotation)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {960, "960"},
        {-12, "-12"},
        {882.5, "882.5"},
        {-0.5, "-0.5"},
        {0.5, "0.5"},
        {0, "0"},
        {-0.0, "0"},
        {1e15, "1000000000000000"},
        {-14617.5, "-14617.5"},
        {431644214052.0, "431644214052"},
        {2147483647.5, "2147483647.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimalText(c.value), Text(c.text)) << c.value;
    }
}

// The six computed values, shown by a template that holds nothing else.
TEST(Assembly, DerivedValues)
{
    // For the defaults the strip is 155 per group, its offset (1920 - 155) / 2 = 882.5, half the
    // module width 960, and the height less the cut below 400 - 10 = 390.
    const TemplateSet t = pages("缩总宽,缩略图偏,偏移,距离边缘,模块占位");
    // The group count scales the strip: 201 groups give 201 * 155 = 31155 and an offset of (1920 -
    // 31155) / 2 = -14617.5. With a thumb width of 2147483647 each group takes 2147483652, and 201
    // of them make 431644214052.
    const struct {
        const char* name;
        int groups;
        std::function<void(CarouselSettings&)> change;
        const char* expected;
    } cases[] = {
        {"defaults", 1, [](CarouselSettings&) {}, "155,882.5,960,415,390"},
        {"one added group", 2, [](CarouselSettings&) {}, "310,805,960,415,390"},
        {"four added groups", 5, [](CarouselSettings&) {}, "775,572.5,960,415,390"},
        {"odd width", 1, [](CarouselSettings& s) { s.moduleWidth = "1921"; }, "155,883,960.5,415.5,390"},
        {"empty width", 1, [](CarouselSettings& s) { s.moduleWidth = ""; }, "155,-77.5,0,-545,390"},
        {"minus one half", 1,
         [](CarouselSettings& s) {
             // These two values bring the distance between -1 and 0, where the text must keep both
             // the sign and the leading zero.
             s.moduleWidth = "0";
             s.arrowDistance = "-89";
         },
         "155,-77.5,0,-0.5,390"},
        {"typed with blanks and units", 1,
         [](CarouselSettings& s) {
             // Numbers are read leniently: leading blanks are skipped, reading stops at the first
             // letter or blank after the digits, and "x" or an empty text counts as 0. The strip
             // is then 103 wide and its offset (1000 - 103) / 2 = 448.5.
             s.moduleWidth = " 1000px";
             s.moduleHeight = "300 px";
             s.cutBelow = "";
             s.thumbWidth = "100abc";
             s.borderThickness = "x";
         },
         "103,448.5,500,-45,300"},
        {"cut below larger than height", 1, [](CarouselSettings& s) { s.cutBelow = "401"; }, "155,882.5,960,415,-1"},
        {"strip wider than the module", 201, [](CarouselSettings&) {}, "31155,-14617.5,960,415,390"},
        {"no 32-bit overflow", 201, [](CarouselSettings& s) { s.thumbWidth = "2147483647"; },
         "431644214052,-215822106066,960,415,390"},
    };
    for (const auto& c : cases) {
        // The computed values do not depend on the navigation style, so each case must give the
        // same text for both.
        for (const NavigationStyle style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
            CarouselSettings s = withGroups(c.groups);
            s.navigationStyle = style;
            c.change(s);
            EXPECT_EQ(assemble(s, t), c.expected) << c.name;
        }
    }
}

// The boxes that feed the arithmetic after a lenient reading go into the page exactly as typed:
// "400px" stays "400px". The brackets in the page make blanks at the ends and empty values
// visible.
TEST(Assembly, TextFieldsAreCopiedUnchanged)
{
    CarouselSettings s = withGroups(1);
    s.moduleWidth = "1920 ";
    s.moduleHeight = "400px";
    s.cutAbove = " 3";
    s.slideInterval = " 4";
    s.cardWidth = "cw";
    s.cardHeight = "ch";
    s.defaultColour = "#123456 ";
    s.focusColour = "red";
    s.thumbWidth = "tw";
    s.borderThickness = "bt";
    s.borderColour = gbk("蓝色");
    s.leftArrowImage = gbk("左.png");
    s.rightArrowImage = "";
    s.groups[0] = {gbk("图一.jpg"), gbk("链接一")};
    const TemplateSet t = pages(
        "[海报宽度][海报高度][消除上方][轮播间隔][控制宽][控制高][默认色][焦点色]"
        "[缩略宽度][边框色][边框粗细][左箭头][右箭头][图片地址1][链接地址1]");
    EXPECT_EQ(assemble(s, t),
              "[1920 ][400px][ 3][ 4][cw][ch][#123456 ][red][tw][蓝色][bt][左.png][][图一.jpg][链接一]");
}

// The fade effect wins over vertical sliding, so both together give "fade". The two hiding options
// work independently and leave an empty text when they are off.
TEST(Assembly, CheckBoxValues)
{
    const TemplateSet t = pages("a:轮播特效;b{隐藏箭头}c{隐藏控制}");
    const struct {
        bool vertical, fade, hideArrows, noStyle;
        const char* expected;
    } cases[] = {
        {false, false, false, false, "a:left;b{}c{}"},
        {true, false, false, false, "a:top;b{}c{}"},
        {false, true, false, false, "a:fade;b{}c{}"},
        {true, true, false, false, "a:fade;b{}c{}"},
        {false, false, true, false, "a:left;b{display: none;}c{}"},
        {false, false, false, true, "a:left;b{}c{display: none;}"},
        {true, false, true, true, "a:top;b{display: none;}c{display: none;}"},
    };
    for (const auto& c : cases) {
        CarouselSettings s;
        s.verticalSliding = c.vertical;
        s.fadeEffect = c.fade;
        s.hideArrows = c.hideArrows;
        s.noStyle = c.noStyle;
        EXPECT_EQ(assemble(s, t), c.expected);
    }
}

// The page itself holds the markup of the first group; fragments are made only for the groups
// after it. Four groups therefore add three spans, each ended by CR LF, and three slides joined
// without a break.
TEST(Assembly, ControlCardNavigationAndSlides)
{
    const TemplateSet t{gbk("<nav><span></span>控制柄区域</nav><ul><li>图片地址1 链接地址1</li>轮播图区域</ul>"),
                        gbk("<li>图片地址 链接地址</li>"), gbk("thumb page 控制柄区域"), gbk("<i>图片地址</i>")};
    CarouselSettings s = withGroups(4);
    EXPECT_EQ(assemble(s, t),
              "<nav><span></span><span></span>\r\n<span></span>\r\n<span></span>\r\n</nav>"
              "<ul><li>p1 l1</li><li>p2 l2</li><li>p3 l3</li><li>p4 l4</li></ul>");

    // With the first group alone both insertion points vanish.
    EXPECT_EQ(assemble(withGroups(1), t), "<nav><span></span></nav><ul><li>p1 l1</li></ul>");
}

TEST(Assembly, ThumbnailNavigationAndSlides)
{
    // The card page holds words that must not show up under the thumbnail style. The slide
    // fragment, in contrast, serves both styles.
    const TemplateSet t{gbk("card page"), gbk("<li>图片地址 链接地址</li>"),
                        gbk("<ol><i>图片地址1</i>控制柄区域</ol><ul><li>图片地址1 链接地址1</li>轮播图区域</ul>"),
                        gbk("<i>图片地址 链接地址</i>")};
    CarouselSettings s = withGroups(3);
    s.navigationStyle = NavigationStyle::Thumbnail;
    // Each thumbnail item ends with CR LF; the thumbnail fragment gets no link address.
    EXPECT_EQ(assemble(s, t),
              "<ol><i>p1</i><i>p2 链接地址</i>\r\n<i>p3 链接地址</i>\r\n</ol>"
              "<ul><li>p1 l1</li><li>p2 l2</li><li>p3 l3</li></ul>");
}

TEST(Assembly, PlaceholderScope)
{
    // The page keeps the fragment-only words; fragments keep the page-only arrow words and
    // receive every global placeholder, in every copy.
    const TemplateSet t{gbk("图片地址 链接地址|轮播图区域"), gbk("[左箭头 右箭头 海报高度 zovalunbo 图片地址1]"),
                        gbk(""), gbk("")};
    // In a fragment, 图片地址1 is not the first group's word: 图片地址 is replaced and the 1 stays, so the
    // second group gives "p2" and "1", hence "p21".
    CarouselSettings s = withGroups(3);
    EXPECT_EQ(assemble(s, t),
              "图片地址 链接地址|[左箭头 右箭头 400 zova20141127090503 p21]"
              "[左箭头 右箭头 400 zova20141127090503 p31]");
}

// A value inserted by a pair is searched by every later pair and by no earlier one.
TEST(Assembly, PassOrderingAltersValuesHoldingLaterWords)
{
    // Each row puts a placeholder word into a value and shows whether it is found again. The link
    // pair runs before the picture pair and that one before the left arrow: a link holding 图片地址1
    // becomes "p1", while an arrow holding 链接地址1 comes too late and keeps it. Reordering the pairs
    // changes the output for such values.
    const struct {
        const char* name;
        const char* page;
        const char* slide;
        std::function<void(CarouselSettings&)> change;
        const char* expected;
    } cases[] = {
        {"first picture holds a later pass-1 word", "图片地址1", "",
         [](CarouselSettings& s) { s.groups[0].pictureAddress = gbk("x左箭头"); }, "xL"},
        {"first link holds the first picture word", "链接地址1", "",
         [](CarouselSettings& s) { s.groups[0].linkAddress = gbk("图片地址1/x"); }, "p1/x"},
        {"arrow holds an earlier word", "左箭头", "", [](CarouselSettings& s) { s.leftArrowImage = gbk("链接地址1"); },
         "链接地址1"},
        {"cut above holds a later word of its pass", "消除上方", "",
         [](CarouselSettings& s) { s.cutAbove = gbk("偏移"); }, "960"},
        {"cut above holds an earlier word of its pass", "消除上方", "",
         [](CarouselSettings& s) { s.cutAbove = gbk("模块占位"); }, "模块占位"},
        {"interval holds the module id word", "轮播间隔", "",
         [](CarouselSettings& s) { s.slideInterval = gbk("ZOVALUNBO"); }, "zova20141127090503"},
        {"border colour holds an earlier pass's word", "边框色", "",
         [](CarouselSettings& s) { s.borderColour = gbk("海报宽度"); }, "海报宽度"},
        {"focus colour holds the slide effect word", "焦点色", "",
         [](CarouselSettings& s) { s.focusColour = gbk("轮播特效"); }, "left"},
        {"width holds the last word", "海报宽度", "", [](CarouselSettings& s) { s.moduleWidth = gbk("a隐藏控制b"); },
         "ab"},
        {"added picture holds a page word", "轮播图区域", "<图片地址>",
         [](CarouselSettings& s) { s.groups[1].pictureAddress = gbk("海报宽度"); }, "<1920>"},
        {"added picture holds the link word", "轮播图区域", "<图片地址>",
         [](CarouselSettings& s) { s.groups[1].pictureAddress = gbk("链接地址"); }, "<l2>"},
        {"added link holds the picture word", "轮播图区域", "<链接地址>",
         [](CarouselSettings& s) { s.groups[1].linkAddress = gbk("图片地址"); }, "<图片地址>"},
    };
    for (const auto& c : cases) {
        // The second group provides the one added slide that the last three rows look at, and "L"
        // gives the arrow word of the first row a visible value.
        CarouselSettings s = withGroups(2);
        s.leftArrowImage = "L";
        c.change(s);
        EXPECT_EQ(assemble(s, pages(c.page, c.slide)), c.expected) << c.name;
    }
}

TEST(Assembly, ModuleIdFromGenerationTimeInAnyLetterCase)
{
    const TemplateSet t = pages("#ZovaLunbo .zovaLUNBO-x zovalunbo");
    const CarouselSettings s;
    EXPECT_EQ(assemble(s, t), "#zova20141127090503 .zova20141127090503-x zova20141127090503");
    // Month and day have one digit and the seconds are zero, which must come out as "01", "02" and
    // "00".
    EXPECT_EQ(assemble(s, t, DateTime{2026, 1, 2, 23, 59, 0}),
              "#zova20260102235900 .zova20260102235900-x zova20260102235900");
}

TEST(Assembly, EmptyOrMissingTemplates)
{
    CarouselSettings s = withGroups(3);
    EXPECT_EQ(assembleModuleText(s, TemplateSet{}, kTime), Text());
    s.navigationStyle = NavigationStyle::Thumbnail;
    // Only the page of the chosen style counts. The card page has text, but the thumbnail style
    // finds its own page empty and does not fall back.
    EXPECT_EQ(assembleModuleText(s, TemplateSet{gbk("card 轮播图区域"), gbk("slide"), Text(), Text()}, kTime), Text());
    // A page without insertion points drops the added groups.
    s.navigationStyle = NavigationStyle::ControlCard;
    EXPECT_EQ(assemble(s, TemplateSet{gbk("only 图片地址1"), gbk("slide"), Text(), Text()}), "only p1");
}

TEST(Assembly, MatchesOnlyWholeCharacters)
{
    // 獄 is 0xAA 0x7A: its second byte is "z", so the bytes of "獄ovalunbo" hold "zovalunbo"
    // without holding the word.
    const TemplateSet t = pages("獄ovalunbo zovalunbo");
    // A plain byte search would start replacing at the second byte of 獄 and leave a lone 0xAA
    // behind.
    EXPECT_EQ(assemble(CarouselSettings{}, t), "獄ovalunbo zova20141127090503");
}

// The links of a group's hotspots go where the templates say, each in percent of the
// picture, and a template set without the place says so.
TEST(Assembly, HotspotsBecomeLinksInPercentOfThePicture)
{
    CarouselSettings s = withGroups(3);
    s.moduleWidth = "1920";
    s.moduleHeight = "400";
    s.groups[0].hotspots = {{500, 60, 300, 240, "h1", gbk("新品 \"春\" & <夏>")}, {0, 0, 1920, 400, "all", ""}};
    s.groups[2].hotspots = {{1919, 399, 1, 1, "corner", ""}};
    const TemplateSet t = pages("[图片地址1|热区1]轮播图区域", "[图片地址|热区]");
    // Closes the href value and opens the style value; this run of attributes is the same in each
    // expected link.
    const std::string a = R"(" target="_blank" rel="noopener" style=")";
    // Horizontal values are divided by 1920 and vertical ones by 400, with at most four decimals:
    // 500 / 1920 gives 26.0417% and 60 / 400 gives 15%. In the label the quote, & and < are
    // escaped while > stays. An empty title falls back to 热区 and the hotspot's number within its
    // group, so the third group starts again at 热区1.
    EXPECT_EQ(
        assemble(s, t),
        "[p1|<a href=\"h1" + a +
            R"(left:26.0417%;top:15%;width:15.625%;height:60%" aria-label="新品 &quot;春&quot; &amp; &lt;夏>"></a>)" +
            "<a href=\"all" + a + R"(left:0%;top:0%;width:100%;height:100%" aria-label="热区2"></a>])" +
            "[p2|][p3|<a href=\"corner" + a +
            R"(left:99.9479%;top:99.75%;width:0.0521%;height:0.25%" aria-label="热区1"></a>])");
    // The thumbnail fragment of this set is empty and the set still counts; what matters is a
    // place in both pages and in the slide fragment.
    EXPECT_TRUE(templateSetHasHotspots(t));
    EXPECT_TRUE(templateSetHasHotspots(bundledTemplateSet()));
    // A set made before hotspots (no place anywhere) has no links of them; a place in some
    // templates only does not count either.
    const TemplateSet older{gbk("[图片地址1]轮播图区域"), gbk("[图片地址]"), gbk("[图片地址1]轮播图区域"), gbk("")};
    EXPECT_FALSE(templateSetHasHotspots(older));
    EXPECT_EQ(assemble(s, older), "[p1][p2][p3]");
    // The sets lack the place in the card page, the thumbnail page and the slide fragment in turn.
    for (const TemplateSet& partial : {TemplateSet{gbk("[图片地址1]"), gbk("[热区]"), gbk("热区1"), gbk("")},
                                       TemplateSet{gbk("热区1"), gbk("[热区]"), gbk("[图片地址1]"), gbk("")},
                                       TemplateSet{gbk("热区1"), gbk("[图片地址]"), gbk("热区1"), gbk("")}}) {
        EXPECT_FALSE(templateSetHasHotspots(partial));
    }
}

// Only the part of a hotspot inside the picture becomes a link. On a width of 1000, 900 + 200
// reaches 1100, so 100 is left, or 10%; a hotspot starting at 1000 has nothing left. A width that
// reads as 0 or a negative height gives no links either, as there is nothing to take a percentage
// of.
TEST(Assembly, HotspotsOutsideThePictureOrWithoutALinkAreLeftOut)
{
    // The page is the place alone, so a hotspot that is left out makes the whole module text
    // empty.
    const TemplateSet t = pages("热区1");
    const struct {
        const char* name;
        const char* width;
        const char* height;
        Hotspot spot;
        const char* place;  // empty: no link at all
    } cases[] = {
        {"inside", "1000", "300", {100, 30, 200, 60, "l", ""}, "left:10%;top:10%;width:20%;height:20%"},
        {"cut at the right and the bottom",
         "1000",
         "300",
         {900, 270, 200, 60, "l", ""},
         "left:90%;top:90%;width:10%;height:10%"},
        {"a third, rounded half up",
         "3",
         "6",
         {1, 1, 1, 1, "l", ""},
         "left:33.3333%;top:16.6667%;width:33.3333%;height:16.6667%"},
        {"entirely outside", "1000", "300", {1000, 0, 10, 10, "l", ""}, ""},
        {"no link address", "1000", "300", {0, 0, 10, 10, "", "t"}, ""},
        {"a module of no width", "abc", "300", {0, 0, 10, 10, "l", ""}, ""},
        {"a module of negative height", "1000", "-300", {0, 0, 10, 10, "l", ""}, ""},
    };
    for (const auto& c : cases) {
        CarouselSettings s;
        s.moduleWidth = c.width;
        s.moduleHeight = c.height;
        s.groups[0].hotspots = {c.spot};
        const std::string module = assemble(s, t);
        if (*c.place == 0) {
            EXPECT_EQ(module, "") << c.name;
        } else {
            EXPECT_NE(module.find(std::string("style=\"") + c.place + "\""), std::string::npos)
                << c.name << ": " << module;
        }
    }
}

}  // namespace
}  // namespace zova
