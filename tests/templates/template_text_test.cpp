// The bundled carousel templates as texts: they survive the forum format of the template
// download, convert to GBK without loss, and leave no placeholder word behind.
#include "generator/assembly.h"
#include "generator/carousel_settings.h"
#include "generator/forum_page.h"
#include "generator/template_set.h"
#include "templates/templates_index.h"
#include "text/charset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zova {
namespace {

struct NamedTemplate {
    const char* name;
    std::string_view utf8;
};

std::vector<NamedTemplate> bundledFiles()
{
    return {{"card-page.html", resources::cardPageTemplateUtf8()},
            {"slide.html", resources::slideFragmentUtf8()},
            {"thumb-page.html", resources::thumbPageTemplateUtf8()},
            {"thumb.html", resources::thumbFragmentUtf8()}};
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Every placeholder word that module assembly knows.
const std::vector<std::string> kPlaceholders = {
    "链接地址", "图片地址", "左箭头",   "右箭头",   "控制柄区域", "轮播图区域", "模块占位", "消除上方", "偏移",
    "轮播间隔", "海报宽度", "海报高度", "控制宽",   "控制高",     "默认色",     "焦点色",   "距离边缘", "缩略宽度",
    "缩总宽",   "边框色",   "边框粗细", "缩略图偏", "zovalunbo",  "轮播特效",   "隐藏箭头", "隐藏控制", "热区"};

TEST(BundledTemplates, AvoidEverythingTheForumFormatConsumes)
{
    // The download splits at "|", turns 冒 into a colon, drops <li> and <br /> and decodes
    // four entities, all ignoring letter case. "&" is kept out altogether: a forum that
    // escapes it as "&amp;" would break "&&", and the download does not decode "&amp;".
    const std::vector<std::string> forbidden = {"|", "冒", "<li>", "<br />", "&lt;", "&gt;", "&quot;", "&nbsp;", "&"};
    for (const auto& file : bundledFiles()) {
        ASSERT_GT(file.utf8.size(), 0u) << file.name;
        const std::string folded = lowerAscii(file.utf8);
        for (const auto& word : forbidden) {
            EXPECT_EQ(folded.find(word), std::string::npos) << file.name << " contains " << word;
        }
        EXPECT_EQ(file.utf8.find('\t'), std::string_view::npos) << file.name << " contains a tab";
    }
}

TEST(BundledTemplates, ConvertToGbkWithoutLoss)
{
    const TemplateSet set = bundledTemplateSet();
    const Text* parts[] = {&set.cardPageTemplate, &set.slideFragment, &set.thumbPageTemplate, &set.thumbFragment};
    const auto files = bundledFiles();
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(localToUtf8(*parts[i]), std::string(files[i].utf8)) << files[i].name;
    }
}

// Writes a template set into a post the way the forum renders it: markup escaped, a
// colon as 冒, "&" as "&amp;", a "<br />" before every line break, runs of blanks as
// "&nbsp;", the four parts joined by "|".
std::string forumPostUtf8(const std::vector<NamedTemplate>& files)
{
    std::string body;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) body += "|";
        char previous = 0;
        for (char c : files[i].utf8) {
            switch (c) {
            case '<': body += "&lt;"; break;
            case '>': body += "&gt;"; break;
            case '"': body += "&quot;"; break;
            case '&': body += "&amp;"; break;
            case ':': body += "冒"; break;
            case '\n': body += "<br />\n"; break;
            case ' ': body += previous == ' ' ? "&nbsp;" : " "; break;
            default: body += c;
            }
            previous = c;
        }
    }
    return "<html><body><div class=\"pl\">" + std::string(kTemplateBodyStart) + body + kTemplateBodyEnd +
           "</div></body></html>";
}

TEST(BundledTemplates, SurviveARoundTripThroughTheForumPost)
{
    const TemplateSet fromPost = templateSetFromForumPage(utf8ToLocal(forumPostUtf8(bundledFiles())));
    const TemplateSet bundled = bundledTemplateSet();
    EXPECT_EQ(localToUtf8(fromPost.cardPageTemplate), localToUtf8(bundled.cardPageTemplate));
    EXPECT_EQ(localToUtf8(fromPost.slideFragment), localToUtf8(bundled.slideFragment));
    EXPECT_EQ(localToUtf8(fromPost.thumbPageTemplate), localToUtf8(bundled.thumbPageTemplate));
    EXPECT_EQ(localToUtf8(fromPost.thumbFragment), localToUtf8(bundled.thumbFragment));
}

CarouselSettings settingsWithGroups(NavigationStyle style, int groups)
{
    CarouselSettings settings;
    settings.navigationStyle = style;
    settings.groups.clear();
    for (int i = 1; i <= groups; ++i) {
        settings.groups.push_back({utf8ToLocal("pictures/p" + std::to_string(i) + ".png"),
                                   utf8ToLocal("https://shop.example/item" + std::to_string(i))});
    }
    return settings;
}

const DateTime kGenerationTime{2026, 12, 13, 19, 5, 3};
const std::string kModuleId = "zova20261213190503";

class AssembledModule : public ::testing::TestWithParam<std::tuple<NavigationStyle, int>> {};

TEST_P(AssembledModule, LeavesNoPlaceholderWord)
{
    const auto [style, groups] = GetParam();
    for (bool flags : {false, true}) {
        CarouselSettings settings = settingsWithGroups(style, groups);
        settings.verticalSliding = settings.hideArrows = settings.noStyle = flags;
        const std::string module = localToUtf8(assembleModuleText(settings, bundledTemplateSet(), kGenerationTime));
        ASSERT_FALSE(module.empty());
        const std::string folded = lowerAscii(module);
        for (const auto& word : kPlaceholders) {
            EXPECT_EQ(folded.find(word), std::string::npos) << word << " left in the module text";
        }
        // Every group's picture and link made it in.
        for (int i = 1; i <= groups; ++i) {
            EXPECT_NE(module.find("pictures/p" + std::to_string(i) + ".png"), std::string::npos) << i;
            EXPECT_NE(module.find("https://shop.example/item" + std::to_string(i)), std::string::npos) << i;
        }
    }
}

TEST_P(AssembledModule, NamesEveryClassAndIdAfterTheModule)
{
    const auto [style, groups] = GetParam();
    const std::string module =
        localToUtf8(assembleModuleText(settingsWithGroups(style, groups), bundledTemplateSet(), kGenerationTime));
    // Class and id attributes in the markup, class selectors in the style sheet and the
    // script's selector strings.
    const std::regex attribute(R"re((class|id)="([^"]*)")re");
    const std::regex selector(R"re(\.([A-Za-z_][-A-Za-z0-9_]*))re");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(module.begin(), module.end(), attribute); it != std::sregex_iterator(); ++it) {
        std::string value = (*it)[2];
        std::size_t pos = 0;
        while (pos < value.size()) {
            const std::size_t end = std::min(value.find(' ', pos), value.size());
            if (end > pos) names.insert(value.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    const auto styleStart = module.find("<style>");
    const auto styleEnd = module.find("</style>");
    ASSERT_NE(styleStart, std::string::npos);
    ASSERT_NE(styleEnd, std::string::npos);
    const std::string sheet = module.substr(styleStart, styleEnd - styleStart);
    std::size_t selectorCount = 0;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), selector); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (std::isdigit(static_cast<unsigned char>(name[0]))) continue;  // 0.6
        names.insert(name);
        ++selectorCount;
    }
    EXPECT_GT(selectorCount, 5u);
    const std::regex query(R"re(querySelector(?:All)?\("\.([^"]+)"\))re");
    for (auto it = std::sregex_iterator(module.begin(), module.end(), query); it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1]);
    }
    ASSERT_GT(names.size(), 5u);
    for (const auto& name : names) {
        EXPECT_EQ(name.rfind(kModuleId, 0), 0u) << "class or id without the module id: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(StylesAndGroupCounts, AssembledModule,
                         ::testing::Combine(::testing::Values(NavigationStyle::ControlCard, NavigationStyle::Thumbnail),
                                            ::testing::Values(1, 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == NavigationStyle::ControlCard
                                                    ? "Cards"
                                                    : "Thumbnails") +
                                    std::to_string(std::get<1>(info.param)) + "Groups";
                         });

// Each page template stands whole on its own in the forum post, so the script and the
// styles that do not concern the navigation are written in both: they must not drift apart.
TEST(BundledTemplates, PageTemplatesShareTheirScriptAndCommonStyles)
{
    const std::string_view cards = resources::cardPageTemplateUtf8();
    const std::string_view thumbs = resources::thumbPageTemplateUtf8();
    const auto from = [](std::string_view page, std::string_view marker) {
        const auto at = page.find(marker);
        EXPECT_NE(at, std::string_view::npos) << marker;
        return at == std::string_view::npos ? std::string_view{} : page.substr(at);
    };
    // The script, from its start to the end of the template.
    EXPECT_EQ(from(cards, "<script>"), from(thumbs, "<script>"));
    EXPECT_GT(from(cards, "<script>").size(), 1000u);
    // The styles up to the navigation's, and the markup around the first navigation item.
    const auto upTo = [](std::string_view page, std::string_view marker) { return page.substr(0, page.find(marker)); };
    EXPECT_EQ(upTo(cards, ".zovalunbo-nav{"), upTo(thumbs, ".zovalunbo-nav{"));
    const auto markup = [&](std::string_view page) {
        const std::string_view rest = from(page, "</style>");
        return std::string(upTo(rest, "<div class=\"zovalunbo-nav\">")) + "|" +
               std::string(from(upTo(rest, "<script>"), "控制柄区域"));
    };
    EXPECT_EQ(markup(cards), markup(thumbs));
}

// The page asks for the first slide's picture, first; the script fetches the others
// (from data-src) once it has loaded.
TEST(BundledTemplates, OnlyTheFirstPictureIsFetchedByThePage)
{
    for (auto style : {NavigationStyle::ControlCard, NavigationStyle::Thumbnail}) {
        const std::string module =
            localToUtf8(assembleModuleText(settingsWithGroups(style, 3), bundledTemplateSet(), kGenerationTime));
        const std::regex img(R"re(<img [^>]*?(data-src|src)="pictures/p(\d)\.png"[^>]*>)re");
        int images = 0;
        bool firstSlide = true;
        for (auto it = std::sregex_iterator(module.begin(), module.end(), img); it != std::sregex_iterator(); ++it) {
            ++images;
            EXPECT_EQ((*it)[1] == "src", (*it)[2] == "1") << it->str();
            if ((*it)[2] == "1" && firstSlide) {
                EXPECT_NE(it->str().find("fetchpriority=\"high\""), std::string::npos) << it->str();
                firstSlide = false;
            }
        }
        // Three slides, plus three thumbnails in the thumbnail style.
        EXPECT_EQ(images, style == NavigationStyle::Thumbnail ? 6 : 3);
    }
}

}  // namespace
}  // namespace zova
