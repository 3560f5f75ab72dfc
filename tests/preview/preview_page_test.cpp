// The stored shop page and the composition of the preview page.
#include "preview/preview_page.h"
#include "support/texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zova {
namespace {

using testing::gbk;

int countIgnoringCase(const Text& text, const Text& what)
{
    int count = 0;
    for (int at = findText(text, what, 1, true); at != -1; at = findText(text, what, at + what.length(), true))
        ++count;
    return count;
}

TEST(ShopPage, IsWholeGbkDocumentOfAboutFortyKilobytes)
{
    const Text page = previewPageTemplate();
    EXPECT_GT(page.length(), 30000);
    EXPECT_LT(page.length(), 50000);
    // Three empty lines, then the document type.
    const Text start = "\n\n\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"";
    EXPECT_EQ(leftPart(page, start.length()), start);
    EXPECT_EQ(rightPart(page, 8), Text("</html>\n"));

    // Every byte sequence decodes as GBK and converts back unchanged.
    const std::u16string wide = toWide(page, 936);
    EXPECT_EQ(wide.find(u'\uFFFD'), std::u16string::npos);
    EXPECT_EQ(Text(fromWide(wide, 936)), page);
    EXPECT_NE(findText(page, gbk("<title>轮播工坊官方店铺 - 京东</title>")), -1);
}

TEST(ShopPage, HoldsItsPartsInOrder)
{
    const std::vector<const char*> landmarks = {
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />",
        "<title>轮播工坊官方店铺 - 京东</title>",
        "<body ondragstart=\"return false\" oncontextmenu=\"return false\" onselectstart=\"return false\">",
        "<meta name=\"description\"",
        "<meta name=\"keywords\"",
        "<div id=\"shortcut-2014\">",
        "<div id=\"header\">",
        "<div id=\"logo-2014\">",
        "<div id=\"search-2014\">",
        "<div id=\"usermenu-2014\"",
        "<div id=\"settleup-2014\">",
        "/* shop styles */",
        "<div id=\"shop-follow-dialog\" class=\"shop-dialog-box\" style=\"display:none;\">",
        "<div id=\"shop-unfollow-dialog\" class=\"shop-dialog-box\" style=\"display:none;\">",
        "<div id=\"shop-head\" class=\"jShopHeader\" style=\"display:none;\"></div>",
        "<div class=\"layout-container\"",
        "<div class=\"layout-main\"",
        "layout-990",
        "module-name=\"UserDefine\"",
        "<div class=\"userDefinedArea\" style=\"width:1920px;\">",
        "width=\"1920\" height=\"150\" usemap=\"#shopsign\"",
        "<map name=\"shopsign\"",
        "layout-name=\"通栏布局（100%）\"",
        "module-name=\"UserDefine\"",
        "<div class=\"j-module\" module-function=\"autoCenter\">",
        "<div class=\"userDefinedArea\" style=\"width:auto;\">",
        "fgdgfffffffffffffffddsfd",
        "module-name=\"Notice\"",
        "<div id=\"banner-footer\"></div>",
        "<div id=\"service-2014\">",
        "<div id=\"footer-2014\">",
        "<div id=\"pop-compare\"",
        "</body>",
        "<script",
        "</html>",
    };
    const Text page = previewPageTemplate();
    int at = 1;
    for (const char* landmark : landmarks) {
        const int found = findText(page, gbk(landmark), at);
        ASSERT_NE(found, -1) << "missing after byte " << at << ": " << landmark;
        at = found + 1;
    }
}

TEST(ShopPage, MarkerIsTheOnlyContentOfTheFullWidthArea)
{
    const Text page = previewPageTemplate();
    ASSERT_EQ(countIgnoringCase(page, kPreviewMarker), 1);
    const Text area = "<div class=\"userDefinedArea\" style=\"width:auto;\">";
    const int areaAt = findText(page, area);
    ASSERT_NE(areaAt, -1);
    const int markerAt = findText(page, kPreviewMarker);
    const Text inside =
        midPart(page, areaAt + area.length(), findText(page, "</div>", areaAt) - areaAt - area.length());
    // A line of its own: line break, the marker, line break, then only the closing tag's indentation.
    const Text line = std::string("\n") + kPreviewMarker + "\n";
    EXPECT_EQ(leftPart(inside, line.length()), line);
    EXPECT_EQ(trimSpaces(midPart(inside, line.length() + 1, inside.length())), Text());
    EXPECT_EQ(midPart(page, markerAt - 1, 1), Text("\n"));
    EXPECT_EQ(midPart(page, markerAt + Text(kPreviewMarker).length(), 1), Text("\n"));
    // Well into the page: the shop's top above it, its bottom below.
    EXPECT_GT(markerAt, page.length() / 2);
    EXPECT_LT(markerAt, page.length() * 9 / 10);
}

TEST(ShopPage, RefersToNothingThatWouldBeFetched)
{
    // The page must look right without a network: no style sheets, scripts, frames or
    // pictures from elsewhere. (Links to pages are fine: they load only when clicked.)
    const Text page = previewPageTemplate();
    for (const char* fetching : {"<link", "<script src", "<iframe", "@import", "url(http", "url(//", "src=\"http",
                                 "src=\"//", "src='http", "background=\""}) {
        EXPECT_EQ(findText(page, fetching, 1, true), -1) << fetching;
    }
}

// The expected page, built without multiReplace: the bytes before the marker, the
// module text, the bytes after it.
Text spliced(const Text& moduleText)
{
    const Text stored = previewPageTemplate();
    const std::string& page = stored.bytes();
    const std::string marker = kPreviewMarker;
    const size_t at = page.find(marker);
    return Text(page.substr(0, at) + moduleText.bytes() + page.substr(at + marker.size()));
}

TEST(ComposePreviewPage, PutsTheModuleTextWhereTheMarkerWas)
{
    const std::vector<Text> modules = {
        gbk("<style>.zova20261213190503 { width: 1920px; }</style>\r\n<div "
            "id=\"zova20261213190503\">全屏轮播</div>\r\n"),
        Text(),                                                         // an empty module (empty templates)
        Text("FGDGFFFFFFFFFFFFFFFDDSFD and fgdgfffffffffffffffddsfd"),  // the marker inside the module stays
        Text("$1 $& \\1 \\\\ %s %n {{}}"),                              // nothing in the module is a pattern
        Text(std::string(3 * 1024 * 1024, 'x')),                        // bigger than any data: address allows
        gbk("亅|獄z 中文在前后"),                                       // lead bytes next to ASCII trail bytes
    };
    for (const Text& module : modules) {
        const Text page = composePreviewPage(module);
        EXPECT_EQ(page, spliced(module)) << leftPart(module, 60).bytes();
        EXPECT_EQ(countIgnoringCase(page, kPreviewMarker), countIgnoringCase(module, kPreviewMarker));
    }
}

TEST(ComposePreviewPage, LeavesTheStoredPageAlone)
{
    const Text before = previewPageTemplate();
    composePreviewPage("module");
    EXPECT_EQ(previewPageTemplate(), before);
}

}  // namespace
}  // namespace zova
