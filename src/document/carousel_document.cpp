/*
 * Holds the carousel's editable state as Qt strings and reports changes through signals. A setter
 * returns early when nothing would change; otherwise it stores the value, emits the specific
 * signal and then changed(). setContent swaps the whole state and sends the specific signals for
 * what differs, followed by a single changed(). carouselSettings and contentOf convert to and from
 * the GBK settings, and both walk textRules(), so a text's position in that list is its index
 * here. savedSettings builds on the conversion and also cuts hotspots to the picture.
 */
#include "document/carousel_document.h"

#include "text/qt_text.h"

#include <algorithm>
#include <optional>

namespace zova {

namespace {

Text gbkOf(const QString& text) { return fromQString(text); }

// The flag's place in `content` (const or not).
template <typename Content>
auto& flagIn(Content& content, CarouselDocument::Flag flag)
{
    using Flag = CarouselDocument::Flag;
    switch (flag) {
    case Flag::VerticalSliding: return content.verticalSliding;
    case Flag::FadeEffect: return content.fadeEffect;
    case Flag::HideArrows: return content.hideArrows;
    case Flag::NoStyle: return content.noStyle;
    case Flag::OpenLinksInNewWindow: break;
    }
    // OpenLinksInNewWindow leaves the switch to end here, so every path returns a reference. It
    // refers into the caller's content, which lets setFlag write through it.
    return content.openLinksInNewWindow;
}

}  // namespace

// Starting from default settings gives texts one entry per rule, the count setContent later
// insists on.
CarouselDocument::CarouselDocument(QObject* parent) : QObject(parent), content_(contentOf(SavedSettings{})) {}

// A field without a rule yields the number of rules, one past the last index. text() then returns
// an empty string and setText does nothing.
int CarouselDocument::textIndex(Text CarouselSettings::*field) const
{
    const std::span<const TextRule> rules = textRules();
    const auto found =
        std::find_if(rules.begin(), rules.end(), [field](const TextRule& rule) { return rule.field == field; });
    return static_cast<int>(found - rules.begin());
}

QString CarouselDocument::text(Text CarouselSettings::*field) const { return content_.texts.value(textIndex(field)); }

bool CarouselDocument::flag(Flag flag) const { return flagIn(content_, flag); }

void CarouselDocument::setText(Text CarouselSettings::*field, const QString& text)
{
    const int index = textIndex(field);
    if (index >= content_.texts.size() || content_.texts[index] == text) return;
    content_.texts[index] = text;
    emit textChanged(field);
    emit changed();
}

void CarouselDocument::setAddress(int index, Address address, const QString& text)
{
    if (index < 0 || index >= groupCount()) return;
    QString& held = address == Address::Picture ? content_.groups[index].picture : content_.groups[index].link;
    if (held == text) return;
    held = text;
    emit addressChanged(index, address);
    emit changed();
}

void CarouselDocument::setHotspots(int index, const QVector<Hotspot>& hotspots)
{
    if (index < 0 || index >= groupCount() || content_.groups[index].hotspots == hotspots) return;
    content_.groups[index].hotspots = hotspots;
    emit hotspotsChanged(index);
    emit changed();
}

// Gives group i the hotspots that group origins[i] had. All reads come from the untouched content_
// and all writes go to the copy, so {1, 0} swaps the first two groups without losing either list.
void CarouselDocument::rearrangeHotspots(const QVector<int>& origins)
{
    Content content = content_;
    for (int i = 0; i < groupCount(); ++i) {
        // Groups beyond the end of origins keep their own hotspots; an origin outside the groups,
        // such as -1, leaves the group with none.
        const int origin = origins.value(i, i);
        content.groups[i].hotspots =
            origin >= 0 && origin < groupCount() ? content_.groups[origin].hotspots : QVector<Hotspot>{};
    }
    setContent(content);
}

void CarouselDocument::setGroupCount(int count)
{
    // At least one group always remains: a count of 0 becomes 1. Shrinking drops the last groups
    // with their hotspots, and growing appends empty ones.
    count = std::clamp(count, 1, kMaximumGroups);
    if (count == groupCount()) return;
    content_.groups.resize(count);
    emit groupCountChanged(count);
    emit changed();
}

void CarouselDocument::setFlag(Flag flag, bool on)
{
    bool& held = flagIn(content_, flag);
    if (held == on) return;
    held = on;
    emit flagChanged(flag);
    emit changed();
}

void CarouselDocument::setNavigationStyle(NavigationStyle style)
{
    if (content_.navigationStyle == style) return;
    content_.navigationStyle = style;
    emit navigationStyleChanged();
    emit changed();
}

void CarouselDocument::setContent(const Content& content)
{
    // Content without groups or with another number of texts is ignored without a signal; the loop
    // below indexes old.texts and the rules by the same position.
    if (content == content_ || content.groups.isEmpty() || content.texts.size() != content_.texts.size()) return;
    // The new state is in place before the first signal, so a slot that reads the document sees
    // all of it. The old state is kept only for comparing.
    const Content old = std::exchange(content_, content);
    content_.groups.resize(std::min<qsizetype>(content_.groups.size(), kMaximumGroups));
    const std::span<const TextRule> rules = textRules();
    for (qsizetype i = 0; i < content_.texts.size(); ++i) {
        if (content_.texts[i] != old.texts[i]) emit textChanged(rules[static_cast<std::size_t>(i)].field);
    }
    // The count goes out before the group signals, so listeners can make room for a new group
    // before they hear of its addresses.
    if (content_.groups.size() != old.groups.size()) emit groupCountChanged(groupCount());
    for (int i = 0; i < groupCount(); ++i) {
        const Group none;
        // A group that did not exist before is compared with an empty one, so only its filled
        // parts are signalled. Removed groups are covered by the count signal alone.
        const Group& was = i < old.groups.size() ? old.groups[i] : none;
        if (content_.groups[i].picture != was.picture) emit addressChanged(i, Address::Picture);
        if (content_.groups[i].link != was.link) emit addressChanged(i, Address::Link);
        if (content_.groups[i].hotspots != was.hotspots) emit hotspotsChanged(i);
    }
    for (const Flag flag :
         {Flag::VerticalSliding, Flag::FadeEffect, Flag::HideArrows, Flag::NoStyle, Flag::OpenLinksInNewWindow}) {
        if (flagIn(content_, flag) != flagIn(old, flag)) emit flagChanged(flag);
    }
    if (content_.navigationStyle != old.navigationStyle) emit navigationStyleChanged();
    emit changed();
}

CarouselSettings CarouselDocument::carouselSettings() const
{
    CarouselSettings settings;
    const std::span<const TextRule> rules = textRules();
    for (std::size_t i = 0; i < rules.size(); ++i)
        settings.*rules[i].field = gbkOf(content_.texts.value(static_cast<qsizetype>(i)));
    settings.verticalSliding = content_.verticalSliding;
    settings.fadeEffect = content_.fadeEffect;
    settings.hideArrows = content_.hideArrows;
    settings.noStyle = content_.noStyle;
    settings.navigationStyle = content_.navigationStyle;
    // Drops the groups a default CarouselSettings may bring, so the result holds exactly the
    // document's.
    settings.groups.clear();
    for (const Group& group : content_.groups) {
        ImageGroup& made = settings.groups.emplace_back(ImageGroup{gbkOf(group.picture), gbkOf(group.link)});
        for (const Hotspot& spot : group.hotspots)
            made.hotspots.push_back({spot.x, spot.y, spot.width, spot.height, gbkOf(spot.link), gbkOf(spot.title)});
    }
    return settings;
}

namespace {

// The part of `spot` inside a picture of `width` x `height`; none when nothing is inside.
std::optional<Hotspot> insidePicture(const Hotspot& spot, long long width, long long height)
{
    const long long left = std::clamp<long long>(spot.x, 0, width);
    const long long top = std::clamp<long long>(spot.y, 0, height);
    // The 0LL makes the sum long long, so a large x plus width cannot overflow int. In a picture
    // 100 wide, x = -10 with width 30 gives left 0 and right 20, hence a width of 20.
    const long long right = std::clamp<long long>(0LL + spot.x + spot.width, 0, width);
    const long long bottom = std::clamp<long long>(0LL + spot.y + spot.height, 0, height);
    // Also catches hotspots without a positive size and those that only touch an edge from
    // outside.
    if (right <= left || bottom <= top) return std::nullopt;
    Hotspot inside = spot;
    inside.x = static_cast<int>(left);
    inside.y = static_cast<int>(top);
    inside.width = static_cast<int>(right - left);
    inside.height = static_cast<int>(bottom - top);
    return inside;
}

}  // namespace

// Cuts hotspots in the returned copy only; the document keeps them as entered, so enlarging the
// picture later brings the cut parts back.
SavedSettings CarouselDocument::savedSettings() const
{
    SavedSettings saved{carouselSettings(), content_.openLinksInNewWindow};
    const long long width = fieldValue(saved.carousel.moduleWidth);
    const long long height = fieldValue(saved.carousel.moduleHeight);
    for (ImageGroup& group : saved.carousel.groups) {
        std::vector<zova::Hotspot> kept;
        for (const zova::Hotspot& spot : group.hotspots) {
            if (const std::optional<zova::Hotspot> inside = insidePicture(spot, width, height)) kept.push_back(*inside);
        }
        group.hotspots = std::move(kept);
    }
    return saved;
}

// Uses the same bounds as the cutting in savedSettings. Ending exactly on the edge counts as
// inside: x = 80 with width 20 fits a picture 100 wide.
bool CarouselDocument::hotspotsOutsidePicture() const
{
    const long long width = fieldValue(gbkOf(text(&CarouselSettings::moduleWidth)));
    const long long height = fieldValue(gbkOf(text(&CarouselSettings::moduleHeight)));
    for (const Group& group : content_.groups) {
        for (const Hotspot& spot : group.hotspots) {
            if (spot.x < 0 || spot.y < 0 || 0LL + spot.x + spot.width > width || 0LL + spot.y + spot.height > height)
                return true;
        }
    }
    return false;
}

// The reverse of carouselSettings; texts are appended in rule order, which textIndex depends on.
CarouselDocument::Content CarouselDocument::contentOf(const SavedSettings& saved)
{
    const CarouselSettings& settings = saved.carousel;
    Content content;
    for (const TextRule& rule : textRules())
        content.texts.append(toQString(settings.*rule.field));
    for (const ImageGroup& group : settings.groups) {
        Group& made = content.groups.emplace_back(Group{toQString(group.pictureAddress), toQString(group.linkAddress)});
        for (const zova::Hotspot& spot : group.hotspots)
            made.hotspots.append(
                {spot.x, spot.y, spot.width, spot.height, toQString(spot.linkAddress), toQString(spot.title)});
    }
    // The fade takes the place of either direction.
    content.verticalSliding = settings.verticalSliding && !settings.fadeEffect;
    content.fadeEffect = settings.fadeEffect;
    content.hideArrows = settings.hideArrows;
    content.noStyle = settings.noStyle;
    content.openLinksInNewWindow = saved.openLinksInNewWindow;
    content.navigationStyle = settings.navigationStyle;
    return content;
}

// Checks the settings with the hotspots as entered, not the cut ones from savedSettings.
std::vector<SettingsProblem> CarouselDocument::validate(SettingsUse use) const
{
    return settingsProblems(carouselSettings(), use);
}

}  // namespace zova
