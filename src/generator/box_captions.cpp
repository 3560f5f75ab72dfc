/*
 * Maps the key of a text in a settings file to the caption of the window's box that shows it.
 * boxCaption looks the key up in a fixed table first, then takes it apart as a group's address
 * key, and gives an empty string when neither fits. nulInTextMessage puts that caption into its
 * message and names the raw key where there is none.
 */
#include "generator/box_captions.h"

#include <charconv>
#include <utility>

namespace zova {

namespace {

// In the order of the window.
const std::pair<std::string_view, std::string_view> kCaptions[] = {
    {"moduleWidth", "模块宽度"},      {"moduleHeight", "模块高度"},     {"cutAbove", "消除上方"},
    {"cutBelow", "消除下方"},         {"slideInterval", "轮播间隔"},    {"arrowDistance", "箭头距离"},
    {"leftArrowImage", "左箭头"},     {"rightArrowImage", "右箭头"},    {"defaultColour", "默认色"},
    {"focusColour", "焦点色"},        {"cardWidth", "控制卡宽度"},      {"cardHeight", "控制卡高度"},
    {"thumbWidth", "缩略图宽度"},     {"borderThickness", "边框粗细"},  {"borderColour", "边框色"},
};

}  // namespace

std::string boxCaption(std::string_view key)
{
    for (const auto& [name, caption] : kCaptions) {
        if (key == name)
            return std::string(caption);
    }
    // "groups[<index>].<field>"
    constexpr std::string_view kGroups = "groups[";
    if (key.substr(0, kGroups.size()) != kGroups)
        return {};
    const std::string_view rest = key.substr(kGroups.size());
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    if (error != std::errc() || end == rest.data())
        return {};
    // The rest still starts with the closing bracket, so the comparisons below check that too:
    // "groups[2].linkAddress" leaves index 2 and "].linkAddress", and the caption counts from 1,
    // hence 3.
    const std::string_view field(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    const std::string number = std::to_string(index + 1);
    if (field == "].pictureAddress")
        return "第" + number + "组图片地址";
    if (field == "].linkAddress")
        return "第" + number + "组链接地址";
    return {};
}

std::string nulInTextMessage(std::string_view key)
{
    const std::string caption = boxCaption(key);
    const std::string where = caption.empty() ? std::string(key) : caption;
    return "“" + where + "”中有空字符（U+0000），它后面的文字无法保留。请先从文件中删去这个字符。";
}

}  // namespace zova
