/*
 * Checks a carousel's settings and words the problems found. One table ties each single box to its
 * settings field, caption and limits, and a second list, matched to it by position, gives the
 * settings file's keys. settingsProblems walks the table and then the groups, collecting plain
 * records, or for Generate looks only at what would make the module useless. problemMessage turns
 * such a record into the sentence shown, so checking and wording stay apart.
 */
#include "generator/carousel_rules.h"

#include "text/charset.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace zova {

namespace {

using S = CarouselSettings;

// The cut boxes are narrow: four digits at most.
constexpr int kCutDigits = 4;

// settingsProblems reports in this order and boxCaption pairs the rows with kKeys by index, so a
// row moved here must move there as well.
const TextRule kTextRules[] = {
    {&S::moduleWidth, "模块宽度", true, kLongestBoxText},
    {&S::moduleHeight, "模块高度", true, kLongestBoxText},
    {&S::cutAbove, "消除上方", true, kCutDigits},
    {&S::cutBelow, "消除下方", true, kCutDigits},
    {&S::slideInterval, "轮播间隔", false, kLongestBoxText},
    {&S::arrowDistance, "箭头距离", false, kLongestBoxText},
    {&S::leftArrowImage, "左箭头", false, kLongestBoxText},
    {&S::rightArrowImage, "右箭头", false, kLongestBoxText},
    {&S::defaultColour, "默认色", false, kLongestBoxText},
    {&S::focusColour, "焦点色", false, kLongestBoxText},
    {&S::cardWidth, "控制卡宽度", false, kLongestBoxText},
    {&S::cardHeight, "控制卡高度", false, kLongestBoxText},
    {&S::thumbWidth, "缩略图宽度", false, kLongestBoxText},
    {&S::borderThickness, "边框粗细", false, kLongestBoxText},
    {&S::borderColour, "边框色", false, kLongestBoxText},
};

// The settings file's key of each box, in the order of kTextRules.
const char* const kKeys[] = {
    "moduleWidth",   "moduleHeight",   "cutAbove",        "cutBelow",        "slideInterval",
    "arrowDistance", "leftArrowImage", "rightArrowImage", "defaultColour",   "focusColour",
    "cardWidth",     "cardHeight",     "thumbWidth",      "borderThickness", "borderColour",
};
// Compares the counts only; that both lists keep the same order has to be seen to by hand.
static_assert(std::size(kKeys) == std::size(kTextRules));

// Texts are held in GBK, code page 936, where a Chinese character takes two bytes; converting
// first makes it count as one, as the limits expect.
std::size_t utf16Length(const Text& text) { return toWide(text.view(), 936).size(); }

// An empty text passes, while a sign, a space or a decimal point does not.
bool onlyDigits(const Text& text)
{
    return std::all_of(text.bytes().begin(), text.bytes().end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Adds at most one problem for a box, length before digits. With the limit 4, "12345" gives
// TooLong with length 5, "12a" gives NotDigits with the text itself, and "1234" passes.
void checkBox(const Text& text, const std::string& caption, int longest, bool digitsOnly,
              std::vector<SettingsProblem>& problems)
{
    const std::size_t length = utf16Length(text);
    if (length > static_cast<std::size_t>(longest)) {
        SettingsProblem problem{SettingsProblem::Kind::TooLong, caption, {}, length, static_cast<std::size_t>(longest)};
        problems.push_back(std::move(problem));
    } else if (digitsOnly && !onlyDigits(text)) {
        problems.push_back({SettingsProblem::Kind::NotDigits, caption, localToUtf8(text), 0, 0});
    }
}

bool firstPictureMissing(const CarouselSettings& settings)
{
    // Has to come first: front() on an empty list is undefined.
    if (settings.groups.empty()) return true;
    const Text& address = settings.groups.front().pictureAddress;
    // The placeholder is written in UTF-8 and the box text in GBK, so the address is converted
    // before the two are compared.
    return address.empty() || localToUtf8(address) == kFirstPicturePlaceholder;
}

}  // namespace

std::span<const TextRule> textRules() { return kTextRules; }

const TextRule& textRule(Text CarouselSettings::*field)
{
    // Rows are told apart by their member pointer. A field without a row gets the first one, so
    // the reference returned always points into the static table.
    const auto found = std::find_if(std::begin(kTextRules), std::end(kTextRules),
                                    [field](const TextRule& rule) { return rule.field == field; });
    return found != std::end(kTextRules) ? *found : kTextRules[0];
}

std::string pictureBoxCaption(std::size_t index) { return "第" + std::to_string(index + 1) + "组图片地址"; }

std::string linkBoxCaption(std::size_t index) { return "第" + std::to_string(index + 1) + "组链接地址"; }

std::string boxCaption(std::string_view key)
{
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (key == kKeys[i]) return kTextRules[i].caption;
    }
    // "groups[<index>].<field>"
    constexpr std::string_view kGroups = "groups[";
    if (key.substr(0, kGroups.size()) != kGroups) return {};
    const std::string_view rest = key.substr(kGroups.size());
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    // The index is unsigned, so "groups[-1]" and "groups[]" both end here, as does a number too
    // large for it.
    if (error != std::errc() || end == rest.data()) return {};
    const std::string_view field(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    if (field == "].pictureAddress") return pictureBoxCaption(index);
    if (field == "].linkAddress") return linkBoxCaption(index);
    return {};
}

std::string nulInTextMessage(std::string_view key)
{
    const std::string caption = boxCaption(key);
    // A key without a box, such as "groups[0].hotspots[1].title", is named as it stands in the
    // file.
    const std::string where = caption.empty() ? std::string(key) : caption;
    return "“" + where + "”中有空字符（U+0000），它后面的文字无法保留。请先从文件中删去这个字符。";
}

std::vector<SettingsProblem> settingsProblems(const CarouselSettings& settings, SettingsUse use)
{
    std::vector<SettingsProblem> problems;
    if (use == SettingsUse::Generate) {
        if (firstPictureMissing(settings))
            problems.push_back({SettingsProblem::Kind::FirstPictureMissing, {}, {}, 0, 0});
        // One problem stands for both sides: a width of 990 or a height of 10 raises it, 991 by 11
        // does not.
        if (integerValue(settings.moduleWidth) < kSmallestModuleWidth ||
            integerValue(settings.moduleHeight) < kSmallestModuleHeight)
            problems.push_back({SettingsProblem::Kind::ModuleTooSmall, {}, {}, 0, 0});
        // Generate ends here; box lengths, digits and the number of groups are checked for Show
        // only.
        return problems;
    }
    for (const TextRule& rule : kTextRules)
        checkBox(settings.*rule.field, rule.caption, rule.longest, rule.digitsOnly, problems);
    const std::size_t count = settings.groups.size();
    if (count == 0 || count > static_cast<std::size_t>(kMaximumGroups))
        problems.push_back(
            {SettingsProblem::Kind::GroupCount, {}, {}, count, static_cast<std::size_t>(kMaximumGroups)});
    // Stops at the cap, so 250 groups give one GroupCount problem and box checks for the first 201
    // groups, not a long tail of further messages.
    for (std::size_t i = 0; i < count && i < static_cast<std::size_t>(kMaximumGroups); ++i) {
        checkBox(settings.groups[i].pictureAddress, pictureBoxCaption(i), kLongestBoxText, false, problems);
        checkBox(settings.groups[i].linkAddress, linkBoxCaption(i), kLongestBoxText, false, problems);
    }
    return problems;
}

std::string problemMessage(const SettingsProblem& problem)
{
    using Kind = SettingsProblem::Kind;
    switch (problem.kind) {
    case Kind::TooLong:
        return "“" + problem.caption + "”最多只能填写" + std::to_string(problem.limit) + "个字符，设置文件中的有" +
               std::to_string(problem.length) + "个。";
    case Kind::NotDigits: return "“" + problem.caption + "”只能填写数字，设置文件中的是“" + problem.text + "”。";
    case Kind::GroupCount: return messages::kGroupCap;
    case Kind::FirstPictureMissing: return messages::kFirstPictureMissing;
    case Kind::ModuleTooSmall: return messages::kModuleSizeQuestion;
    }
    return {};
}

}  // namespace zova
