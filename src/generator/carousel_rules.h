// The rules of a carousel's settings, the same for the window and zova-assemble: how many
// groups it holds, what each box takes, the program's messages, and the checks made before
// settings are shown in the window or a module is generated from them. The defaults are
// the settings record's own (CarouselSettings{}).
#pragma once

#include "generator/carousel_settings.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

// A carousel holds the first group and at most 200 added ones.
constexpr int kMaximumAddedGroups = 200;
constexpr int kMaximumGroups = kMaximumAddedGroups + 1;

// The longest text a box takes where it has no limit of its own, in UTF-16 units.
constexpr int kLongestBoxText = 32767;

// The program's messages (UTF-8), each written here only.
namespace messages {
inline constexpr char kGroupCap[] = "最多只能添加200组！";
inline constexpr char kLastGroupStays[] = "亲，不能再删了呢！";
inline constexpr char kFirstPictureMissing[] = "请先填写好自己的代码再生成全屏代码！";
inline constexpr char kModuleSizeQuestion[] =
    "请检查模块宽度或模块高度是否填写正确，如果模块宽度小于990px就不需要用到此功能哦！\r\n"
    "点击确定返回修改，点击取消继续生成代码！";
inline constexpr char kTemplatesNotLoaded[] = "模板尚未加载完成，请稍后再试！";
// Asked before a settings file is saved when a hotspot reaches outside the picture (the
// module's width or height was made smaller after it was drawn).
inline constexpr char kHotspotsOutsideOnSave[] =
    "有热区超出了图片的范围（模块宽度×模块高度），保存的文件中只保留图片内的部分。\n点击确定继续保存，点击取消返回修改"
    "。";
// Asked before a module is made when a group has hotspots that the current template set
// has no place for (a set downloaded before there were hotspots).
inline constexpr char kHotspotsNotInTemplates[] =
    "当前模板不支持热区，生成的代码中将没有热区。\n点击确定继续，点击取消返回修改。";
inline constexpr char kModuleCopied[] = "京东全屏模块代码生成并复制成功！请直接粘贴到您的京东店铺990自定义模块中使用！";
}  // namespace messages

// What the first picture's box holds when nothing has been filled in: the same as empty.
inline constexpr char kFirstPicturePlaceholder[] = "代码框，请把你的模块代码粘贴到这里！";

// The smallest module the generation goes on with without asking (the height is only
// looked at once the width has passed).
constexpr int kSmallestModuleWidth = 991;
constexpr int kSmallestModuleHeight = 11;

// One of the window's own boxes: where the settings keep its text and what it takes.
struct TextRule {
    Text CarouselSettings::*field;
    const char* caption;  // as messages name the box (UTF-8)
    bool digitsOnly;
    int longest;  // UTF-16 units
};
// Every box of the window but the groups' address boxes, window order.
std::span<const TextRule> textRules();
const TextRule& textRule(Text CarouselSettings::*field);

// The caption of the box that shows a settings file's text, by the text's key:
// "moduleWidth" -> "模块宽度", "groups[2].linkAddress" -> "第3组链接地址" (UTF-8). Empty
// for a key no box shows.
std::string boxCaption(std::string_view key);
// The captions of a group's two boxes; `index` counts from 0.
std::string pictureBoxCaption(std::size_t index);
std::string linkBoxCaption(std::size_t index);

// Why a settings file whose text at `key` holds a NUL is refused (UTF-8): no text keeps
// what follows the NUL, so the file is not opened rather than cut short.
std::string nulInTextMessage(std::string_view key);

struct SettingsProblem {
    enum class Kind {
        TooLong,              // caption; length, limit
        NotDigits,            // caption; text
        GroupCount,           // length: the number of groups (none, or above the cap)
        FirstPictureMissing,  // the first picture address is empty or the placeholder
        ModuleTooSmall,       // the module width or height is below the smallest
    };
    Kind kind = Kind::TooLong;
    std::string caption;  // the box, UTF-8
    std::string text;     // what it holds, UTF-8
    std::size_t length = 0;
    std::size_t limit = 0;
    friend bool operator==(const SettingsProblem&, const SettingsProblem&) = default;
};

enum class SettingsUse {
    Show,      // the boxes can hold the settings as they are (opening a file)
    Generate,  // a module is generated from them without a question
};

// The problems of `settings` for `use`, window order; none when they pass.
std::vector<SettingsProblem> settingsProblems(const CarouselSettings& settings, SettingsUse use);

// A problem in the words the window shows (UTF-8). FirstPictureMissing and ModuleTooSmall
// are the generation's messages.
std::string problemMessage(const SettingsProblem& problem);

}  // namespace zova
