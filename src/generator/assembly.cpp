#include "generator/assembly.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace zova {

namespace {

// The placeholder words, as GBK bytes.
const char* const kFirstLink = "\xc1\xb4\xbd\xd3\xb5\xd8\xd6\xb7\x31";           // 链接地址1
const char* const kFirstPicture = "\xcd\xbc\xc6\xac\xb5\xd8\xd6\xb7\x31";        // 图片地址1
const char* const kLeftArrow = "\xd7\xf3\xbc\xfd\xcd\xb7";                       // 左箭头
const char* const kRightArrow = "\xd3\xd2\xbc\xfd\xcd\xb7";                      // 右箭头
const char* const kPicture = "\xcd\xbc\xc6\xac\xb5\xd8\xd6\xb7";                 // 图片地址
const char* const kLink = "\xc1\xb4\xbd\xd3\xb5\xd8\xd6\xb7";                    // 链接地址
const char* const kNavigationArea = "\xbf\xd8\xd6\xc6\xb1\xfa\xc7\xf8\xd3\xf2";  // 控制柄区域
const char* const kSlideArea = "\xc2\xd6\xb2\xa5\xcd\xbc\xc7\xf8\xd3\xf2";       // 轮播图区域
const char* const kModuleSlot = "\xc4\xa3\xbf\xe9\xd5\xbc\xce\xbb";              // 模块占位
const char* const kCutAbove = "\xcf\xfb\xb3\xfd\xc9\xcf\xb7\xbd";                // 消除上方
const char* const kOffset = "\xc6\xab\xd2\xc6";                                  // 偏移
const char* const kInterval = "\xc2\xd6\xb2\xa5\xbc\xe4\xb8\xf4";                // 轮播间隔
const char* const kBannerWidth = "\xba\xa3\xb1\xa8\xbf\xed\xb6\xc8";             // 海报宽度
const char* const kBannerHeight = "\xba\xa3\xb1\xa8\xb8\xdf\xb6\xc8";            // 海报高度
const char* const kCardWidth = "\xbf\xd8\xd6\xc6\xbf\xed";                       // 控制宽
const char* const kCardHeight = "\xbf\xd8\xd6\xc6\xb8\xdf";                      // 控制高
const char* const kDefaultColour = "\xc4\xac\xc8\xcf\xc9\xab";                   // 默认色
const char* const kFocusColour = "\xbd\xb9\xb5\xe3\xc9\xab";                     // 焦点色
const char* const kEdgeDistance = "\xbe\xe0\xc0\xeb\xb1\xdf\xd4\xb5";            // 距离边缘
const char* const kThumbWidth = "\xcb\xf5\xc2\xd4\xbf\xed\xb6\xc8";              // 缩略宽度
const char* const kStripWidth = "\xcb\xf5\xd7\xdc\xbf\xed";                      // 缩总宽
const char* const kBorderColour = "\xb1\xdf\xbf\xf2\xc9\xab";                    // 边框色
const char* const kBorderThickness = "\xb1\xdf\xbf\xf2\xb4\xd6\xcf\xb8";         // 边框粗细
const char* const kThumbOffset = "\xcb\xf5\xc2\xd4\xcd\xbc\xc6\xab";             // 缩略图偏
const char* const kSlideEffect = "\xc2\xd6\xb2\xa5\xcc\xd8\xd0\xa7";             // 轮播特效
const char* const kHideArrows = "\xd2\xfe\xb2\xd8\xbc\xfd\xcd\xb7";              // 隐藏箭头
const char* const kHideControls = "\xd2\xfe\xb2\xd8\xbf\xd8\xd6\xc6";            // 隐藏控制
const char* const kFirstHotspots = "\xc8\xc8\xc7\xf8\x31";                       // 热区1
const char* const kHotspots = "\xc8\xc8\xc7\xf8";                                // 热区
const char* const kModuleIdWord = "zovalunbo";

// The navigation item of an added group in the control-card style.
const char* const kCardItem = "<span></span>\r\n";
const char* const kLineBreak = "\r\n";
const char* const kHidden = "display: none;";

// A share of a whole in percent, to four decimals, rounded half up: 500 of 1920 is
// "26.0417". Whole numbers throughout, so every system writes the same digits.
std::string percentText(long long part, long long whole)
{
    const long long tenThousandths = (part * 2000000 + whole) / (2 * whole);
    std::string text = std::to_string(tenThousandths / 10000);
    std::string decimals = std::to_string(10000 + tenThousandths % 10000).substr(1);
    while (!decimals.empty() && decimals.back() == '0')
        decimals.pop_back();
    return decimals.empty() ? text : text + "." + decimals;
}

// A title as an attribute value.
std::string attributeText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

Text hotspotLinks(const ImageGroup& group, const CarouselSettings& settings)
{
    const long long width = fieldValue(settings.moduleWidth);
    const long long height = fieldValue(settings.moduleHeight);
    std::string links;
    if (width <= 0 || height <= 0) return Text();
    for (std::size_t i = 0; i < group.hotspots.size(); ++i) {
        const Hotspot& spot = group.hotspots[i];
        // Only the part inside the picture, and only a link that goes somewhere.
        const long long left = std::clamp<long long>(spot.x, 0, width);
        const long long top = std::clamp<long long>(spot.y, 0, height);
        const long long right = std::clamp<long long>(0LL + spot.x + spot.width, 0, width);
        const long long bottom = std::clamp<long long>(0LL + spot.y + spot.height, 0, height);
        if (right <= left || bottom <= top || spot.linkAddress.empty()) continue;
        // 热区 and its number where the designer gave no title.
        const std::string name =
            spot.title.empty() ? "\xc8\xc8\xc7\xf8" + std::to_string(i + 1) : attributeText(spot.title.bytes());
        links += "<a href=\"" + spot.linkAddress.bytes() +
                 "\" target=\"_blank\" rel=\"noopener\" style=\"left:" + percentText(left, width) +
                 "%;top:" + percentText(top, height) + "%;width:" + percentText(right - left, width) +
                 "%;height:" + percentText(bottom - top, height) + "%\" aria-label=\"" + name + "\"></a>";
    }
    return Text(links);
}

bool templateSetHasHotspots(const TemplateSet& templates)
{
    return findText(templates.cardPageTemplate, kFirstHotspots) > 0 &&
           findText(templates.thumbPageTemplate, kFirstHotspots) > 0 &&
           findText(templates.slideFragment, kHotspots) > 0;
}

Text decimalText(double value)
{
    if (value == 0 || !std::isfinite(value)) {
        return Text("0");  // also turns -0 into 0; the derived values are always finite
    }
    // Shortest text that reads back as the same number, in fixed notation: no exponent,
    // no trailing zeros, no decimal point for a whole value.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) {
        return Text("0");
    }
    return Text(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Text assembleModuleText(const CarouselSettings& settings, const TemplateSet& templates, const DateTime& generationTime)
{
    const bool cards = settings.navigationStyle == NavigationStyle::ControlCard;

    // The record always holds the first group; an empty list is read as one empty group.
    static const ImageGroup kNoGroup{};
    const ImageGroup& first = settings.groups.empty() ? kNoGroup : settings.groups.front();
    const std::size_t total = settings.groups.empty() ? 1 : settings.groups.size();

    // Derived values, in double precision.
    const double groupCount = static_cast<double>(total);
    const double width = fieldValue(settings.moduleWidth);
    const double height = fieldValue(settings.moduleHeight);
    const double cutBelow = fieldValue(settings.cutBelow);
    const double arrowDistance = fieldValue(settings.arrowDistance);
    const double thumbWidth = fieldValue(settings.thumbWidth);
    const double border = fieldValue(settings.borderThickness);

    const double stripWidth = std::trunc(groupCount * thumbWidth + 2 * border * groupCount + 3 * groupCount);
    const double thumbOffset = (width - stripWidth) / 2;
    const double slotHeight = height - cutBelow;
    const double halfWidth = width / 2;
    const double arrowEdge = (width - arrowDistance - 90) / 2;
    const Text moduleId = Text("zova") + 时间_到文本(generationTime, 3, 0);

    // Pass 1: the page template of the navigation style, with the first group and the arrows.
    Text page = multiReplace(cards ? templates.cardPageTemplate : templates.thumbPageTemplate,
                             {{kFirstLink, first.linkAddress},
                              {kFirstPicture, first.pictureAddress},
                              {kLeftArrow, settings.leftArrowImage},
                              {kRightArrow, settings.rightArrowImage},
                              {kFirstHotspots, hotspotLinks(first, settings)}});

    // Pass 2: one navigation item and one slide per added group. Fragments never see pass 1,
    // so an arrow word in a fragment stays as written; a first-group word such as
    // 图片地址1 in a fragment loses its 图片地址 part here like any other occurrence.
    Text navigation;
    Text slides;
    for (std::size_t k = 1; k < settings.groups.size(); ++k) {
        const ImageGroup& group = settings.groups[k];
        if (cards) {
            navigation += kCardItem;
        } else {
            navigation += multiReplace(templates.thumbFragment, {{kPicture, group.pictureAddress}});
            navigation += kLineBreak;
        }
        slides += multiReplace(
            templates.slideFragment,
            {{kPicture, group.pictureAddress}, {kLink, group.linkAddress}, {kHotspots, hotspotLinks(group, settings)}});
    }

    // Passes 3 to 9 on the whole page, fragments included.
    page = multiReplace(page, {{kNavigationArea, navigation},
                               {kSlideArea, slides},
                               {kModuleSlot, decimalText(slotHeight)},
                               {kCutAbove, settings.cutAbove},
                               {kOffset, decimalText(halfWidth)}});
    page = multiReplace(page, {{kInterval, settings.slideInterval},
                               {kBannerWidth, settings.moduleWidth},
                               {kBannerHeight, settings.moduleHeight},
                               {kCardWidth, settings.cardWidth},
                               {kCardHeight, settings.cardHeight}});
    page = multiReplace(page, {{kDefaultColour, settings.defaultColour},
                               {kFocusColour, settings.focusColour},
                               {kEdgeDistance, decimalText(arrowEdge)},
                               {kThumbWidth, settings.thumbWidth},
                               {kStripWidth, decimalText(stripWidth)}});
    page = multiReplace(page, {{kBorderColour, settings.borderColour},
                               {kBorderThickness, settings.borderThickness},
                               {kThumbOffset, decimalText(thumbOffset)},
                               {kModuleIdWord, moduleId}});
    page = multiReplace(page, {{kSlideEffect, settings.fadeEffect        ? "fade"
                                              : settings.verticalSliding ? "top"
                                                                         : "left"}});
    page = multiReplace(page, {{kHideArrows, settings.hideArrows ? kHidden : ""}});
    page = multiReplace(page, {{kHideControls, settings.noStyle ? kHidden : ""}});
    return page;
}

}  // namespace zova
