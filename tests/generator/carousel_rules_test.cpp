// The rules the window and zova-assemble share: what the boxes take and what generating
// asks about.
#include "generator/carousel_rules.h"
#include "text/charset.h"

#include <gtest/gtest.h>

#include <string>

namespace zova {
namespace {

using Kind = SettingsProblem::Kind;

// Showing and generating ask different things, so the defaults must pass both. The default picture
// address therefore cannot be the placeholder text that generating treats as missing.
TEST(CarouselRules, TheDefaultsPassEveryCheck)
{
    EXPECT_TRUE(settingsProblems(CarouselSettings{}, SettingsUse::Show).empty());
    EXPECT_TRUE(settingsProblems(CarouselSettings{}, SettingsUse::Generate).empty());
}

// Lengths are counted in characters, not bytes: five Chinese characters take ten bytes in GBK and
// are reported as 5. Groups are named from 1, so the second entry of the list is 第2组. An empty
// list and one of 202 groups give the same kind and message.
TEST(CarouselRules, ShowingNamesTheFirstBoxThatCannotHoldItsText)
{
    const struct {
        const char* name;
        void (*change)(CarouselSettings&);
        Kind kind;
        const char* message;  // UTF-8, as the window shows it
    } table[] = {
        {"letters in the width", [](CarouselSettings& s) { s.moduleWidth = "1920px"; }, Kind::NotDigits,
         "“模块宽度”只能填写数字，设置文件中的是“1920px”。"},
        {"a blank in the height", [](CarouselSettings& s) { s.moduleHeight = "400 "; }, Kind::NotDigits,
         "“模块高度”只能填写数字，设置文件中的是“400 ”。"},
        {"five digits to cut", [](CarouselSettings& s) { s.cutBelow = "12345"; }, Kind::TooLong,
         "“消除下方”最多只能填写4个字符，设置文件中的有5个。"},
        {"Chinese counted by character", [](CarouselSettings& s) { s.cutAbove = utf8ToLocal("一二三四五"); },
         Kind::TooLong, "“消除上方”最多只能填写4个字符，设置文件中的有5个。"},
        {"a later group's long link",
         [](CarouselSettings& s) {
             s.groups = {ImageGroup{"a", ""}, ImageGroup{"b", std::string(32768, 'x')}};
         },
         Kind::TooLong, "“第2组链接地址”最多只能填写32767个字符，设置文件中的有32768个。"},
        {"no groups", [](CarouselSettings& s) { s.groups.clear(); }, Kind::GroupCount, "最多只能添加200组！"},
        {"202 groups", [](CarouselSettings& s) { s.groups.resize(202); }, Kind::GroupCount, "最多只能添加200组！"},
    };
    for (const auto& row : table) {
        CarouselSettings settings;
        row.change(settings);
        const std::vector<SettingsProblem> problems = settingsProblems(settings, SettingsUse::Show);
        // Ends the test on a wrong number of problems, because problems[0] is read next.
        ASSERT_EQ(problems.size(), 1u) << row.name;
        EXPECT_EQ(problems[0].kind, row.kind) << row.name;
        EXPECT_EQ(problemMessage(problems[0]), row.message) << row.name;
        // Generating asks nothing of these.
        if (row.kind != Kind::GroupCount) {
            // A width of "1920px" is thus refused for showing but accepted for generating, which
            // reads the number in front of the letters.
            EXPECT_TRUE(settingsProblems(settings, SettingsUse::Generate).empty()) << row.name;
        }
    }
    // 201 groups and texts of exactly the limit pass.
    CarouselSettings full;
    // resize keeps the group that is already there and gives the long address to the new ones
    // only. The 201 allowed are the first group and the 200 that can be added to it.
    full.groups.resize(201, ImageGroup{std::string(32767, 'p'), ""});
    full.cutAbove = "1234";
    EXPECT_TRUE(settingsProblems(full, SettingsUse::Show).empty());
}

// The limits themselves are too small: 990 wide or 10 high is reported, 991 by 11 is not. A module
// of 0 by 0 gives one ModuleTooSmall rather than one for each side, and the missing picture is
// listed before it.
TEST(CarouselRules, GeneratingAsksAboutAMissingFirstPictureAndASmallModule)
{
    const struct {
        const char* name;
        const char* picture;
        const char* width;
        const char* height;
        std::vector<Kind> kinds;
    } table[] = {
        {"all there", "a.jpg", "991", "11", {}},
        {"no picture", "", "1920", "400", {Kind::FirstPictureMissing}},
        {"the placeholder", kFirstPicturePlaceholder, "1920", "400", {Kind::FirstPictureMissing}},
        {"990 wide", "a.jpg", "990", "400", {Kind::ModuleTooSmall}},
        {"10 high", "a.jpg", "1920", "10", {Kind::ModuleTooSmall}},
        {"the width read leniently", "a.jpg", " 1920px", "400", {}},
        {"both", "", "0", "0", {Kind::FirstPictureMissing, Kind::ModuleTooSmall}},
    };
    for (const auto& row : table) {
        CarouselSettings settings;
        settings.groups.front().pictureAddress = utf8ToLocal(row.picture);
        // The size is set as text, as typed into the box, so " 1920px" passes here although
        // showing would refuse it.
        settings.moduleWidth = row.width;
        settings.moduleHeight = row.height;
        std::vector<Kind> kinds;
        for (const SettingsProblem& problem : settingsProblems(settings, SettingsUse::Generate))
            kinds.push_back(problem.kind);
        // Comparing the whole lists checks the order and the number of problems along with their
        // kinds.
        EXPECT_EQ(kinds, row.kinds) << row.name;
    }
}

// Keys count the groups from 0 and captions from 1, so groups[199] is 第200组. An index that is no
// number, an unknown member or a key that is not a text box gives an empty caption, which a caller
// has to expect.
TEST(CarouselRules, BoxesAreNamedAsTheWindowNamesThem)
{
    EXPECT_EQ(boxCaption("moduleWidth"), "模块宽度");
    EXPECT_EQ(boxCaption("borderColour"), "边框色");
    EXPECT_EQ(boxCaption("groups[0].pictureAddress"), "第1组图片地址");
    EXPECT_EQ(boxCaption("groups[199].linkAddress"), "第200组链接地址");
    for (const char* key : {"groups[x].linkAddress", "groups[1].other", "hideArrows", "groups"})
        EXPECT_EQ(boxCaption(key), "") << key;
    // A rule is looked up by the member of CarouselSettings it belongs to. The interval takes any
    // text, while the module height takes digits only.
    EXPECT_EQ(textRule(&CarouselSettings::cutBelow).longest, 4);
    EXPECT_TRUE(textRule(&CarouselSettings::moduleHeight).digitsOnly);
    EXPECT_FALSE(textRule(&CarouselSettings::slideInterval).digitsOnly);
}

}  // namespace
}  // namespace zova
