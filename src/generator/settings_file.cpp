/*
 * Reads carousel settings from JSON text and writes them back. Reading parses the text, checks the
 * version, copies the known keys over a record of defaults and last compares the hotspots with the
 * module size. The helpers stop at the first fault by throwing Stop, which readSettingsJson
 * catches and returns as data, while unknown keys are merely collected. Writing goes through the
 * same key tables, so both directions agree on names and fields.
 */
#include "generator/settings_file.h"

#include "text/charset.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <iterator>

namespace zova {

namespace {

using Json = nlohmann::json;
using Fault = SettingsFileFault;

const char* const kVersionKey = "formatVersion";
const char* const kGroupsKey = "groups";
const char* const kStyleKey = "navigationStyle";
const char* const kNewWindowKey = "openLinksInNewWindow";

// Pairs a key with the member it fills; settingsOf and settingsJson both work from these rows, so
// a new text needs one row to be read and written.
struct TextField {
    const char* key;
    Text CarouselSettings::*field;
};
// In the order of the window, which is the order a saved file lists them in.
const TextField kTextFields[] = {
    {"moduleWidth", &CarouselSettings::moduleWidth},
    {"moduleHeight", &CarouselSettings::moduleHeight},
    {"cutAbove", &CarouselSettings::cutAbove},
    {"cutBelow", &CarouselSettings::cutBelow},
    {"slideInterval", &CarouselSettings::slideInterval},
    {"arrowDistance", &CarouselSettings::arrowDistance},
    {"leftArrowImage", &CarouselSettings::leftArrowImage},
    {"rightArrowImage", &CarouselSettings::rightArrowImage},
    {"defaultColour", &CarouselSettings::defaultColour},
    {"focusColour", &CarouselSettings::focusColour},
    {"cardWidth", &CarouselSettings::cardWidth},
    {"cardHeight", &CarouselSettings::cardHeight},
    {"thumbWidth", &CarouselSettings::thumbWidth},
    {"borderThickness", &CarouselSettings::borderThickness},
    {"borderColour", &CarouselSettings::borderColour},
};

struct BoolField {
    const char* key;
    bool CarouselSettings::*field;
};
// Like kTextFields, used for reading and writing alike; the rows also set the order of the flags
// in a saved file.
const BoolField kBoolFields[] = {
    {"verticalSliding", &CarouselSettings::verticalSliding},
    {"fadeEffect", &CarouselSettings::fadeEffect},
    {"hideArrows", &CarouselSettings::hideArrows},
    {"noStyle", &CarouselSettings::noStyle},
};

// The two spellings are matched exactly, case included, when a file is read.
const char* const kControlCard = "ControlCard";
const char* const kThumbnail = "Thumbnail";

// Thrown inside this file only, to stop at the first fault.
struct Stop {
    Fault fault;
};

// Never returns, which lets callers use the value as the right type straight after the check. The
// key is the full path, such as "groups[0].linkAddress", so that the fault can name the place.
[[noreturn]] void wrongType(const std::string& key, Fault::Expected expected)
{
    Fault fault;
    fault.kind = Fault::Kind::WrongType;
    fault.key = key;
    fault.expected = expected;
    throw Stop{fault};
}

Text textOf(const Json& value, const std::string& key)
{
    if (!value.is_string()) wrongType(key, Fault::Expected::String);
    const std::string& utf8 = value.get_ref<const std::string&>();
    if (utf8.find('\0') != std::string::npos) {
        // A text ends at a NUL: what follows it would be lost without a word.
        Fault fault;
        fault.kind = Fault::Kind::NulInText;
        fault.key = key;
        throw Stop{fault};
    }
    return utf8ToLocal(utf8);
}

bool boolOf(const Json& value, const std::string& key)
{
    if (!value.is_boolean()) wrongType(key, Fault::Expected::Boolean);
    return value.get<bool>();
}

void checkVersion(const Json& root)
{
    // A file without a version is read as if it had the current one.
    const auto found = root.find(kVersionKey);
    if (found == root.end()) return;
    // A number written with a fraction, even 1.0, is not an integer to the JSON library and is
    // refused as a wrong type.
    if (!found->is_number_integer()) wrongType(kVersionKey, Fault::Expected::Integer);
    // Non-negative numbers arrive unsigned; a huge one is simply an unknown version.
    const long long version =
        found->is_number_unsigned()
            ? static_cast<long long>(std::min<unsigned long long>(found->get<unsigned long long>(), LLONG_MAX))
            : found->get<long long>();
    if (version != kSettingsFormatVersion) {
        Fault fault;
        fault.kind = Fault::Kind::UnknownVersion;
        fault.version = version;
        throw Stop{fault};
    }
}

[[noreturn]] void belowMinimum(const std::string& key, long long minimum)
{
    Fault fault;
    fault.kind = Fault::Kind::BelowMinimum;
    fault.key = key;
    fault.minimum = minimum;
    throw Stop{fault};
}

// A whole number of pixels, at least `minimum`; a huge one is clamped (the picture's
// bounds refuse it later).
int pixelsOf(const Json& value, const std::string& key, long long minimum)
{
    // Holds for signed and unsigned numbers alike; the two are read separately below because a
    // large unsigned value would not fit the signed type.
    if (!value.is_number_integer()) wrongType(key, Fault::Expected::Integer);
    const long long number =
        value.is_number_unsigned()
            ? static_cast<long long>(std::min<unsigned long long>(value.get<unsigned long long>(), INT_MAX))
            : std::clamp<long long>(value.get<long long>(), INT_MIN, INT_MAX);
    // Tested after the clamp, which keeps the sign: -1 for x is below 0 and refused, while
    // 5000000000 has become 2147483647 and goes on to checkHotspotsInside.
    if (number < minimum) belowMinimum(key, minimum);
    return static_cast<int>(number);
}

// Goes over the object twice: first the four sides are looked up by name, as each must be there,
// then all members are walked for the optional texts and for keys nobody knows.
Hotspot hotspotOf(const Json& value, const std::string& where, std::vector<std::string>& unknownKeys)
{
    if (!value.is_object()) wrongType(where, Fault::Expected::Object);
    struct Place {
        const char* key;
        int Hotspot::*field;
        long long minimum;
    };
    // A position may be 0 but a size starts at 1, so a rectangle without area is refused.
    static const Place kPlaces[] = {
        {"x", &Hotspot::x, 0}, {"y", &Hotspot::y, 0}, {"width", &Hotspot::width, 1}, {"height", &Hotspot::height, 1}};
    Hotspot hotspot;
    for (const Place& place : kPlaces) {
        // The rectangle has no default: every side is given.
        const auto found = value.find(place.key);
        // A missing side is reported as a wrong type under the path it would have had, for example
        // "groups[0].hotspots[1].width".
        if (found == value.end()) wrongType(where + "." + place.key, Fault::Expected::Integer);
        hotspot.*place.field = pixelsOf(*found, where + "." + place.key, place.minimum);
    }
    for (const auto& [key, item] : value.items()) {
        if (key == "linkAddress")
            hotspot.linkAddress = textOf(item, where + ".linkAddress");
        else if (key == "title")
            hotspot.title = textOf(item, where + ".title");
        else if (std::none_of(std::begin(kPlaces), std::end(kPlaces), [&key](const Place& p) { return key == p.key; }))
            unknownKeys.push_back(where + "." + key);
    }
    return hotspot;
}

std::vector<Hotspot> hotspotsOf(const Json& value, const std::string& where, std::vector<std::string>& unknownKeys)
{
    if (!value.is_array()) wrongType(where, Fault::Expected::Array);
    // Checked before any hotspot is read, so an overlong list is reported as such and not by a
    // fault in one of its items.
    if (value.size() > kMaximumHotspotsPerGroup) {
        Fault fault;
        fault.kind = Fault::Kind::TooManyHotspots;
        fault.key = where;
        fault.count = value.size();
        throw Stop{fault};
    }
    std::vector<Hotspot> hotspots;
    for (std::size_t i = 0; i < value.size(); ++i)
        hotspots.push_back(hotspotOf(value[i], where + "[" + std::to_string(i) + "]", unknownKeys));
    return hotspots;
}

// Every hotspot lies inside its picture, which is the module's size. Checked once the
// whole file is read, since the size may come after the groups.
void checkHotspotsInside(const CarouselSettings& settings)
{
    const long long width = fieldValue(settings.moduleWidth);
    const long long height = fieldValue(settings.moduleHeight);
    for (std::size_t g = 0; g < settings.groups.size(); ++g) {
        const std::vector<Hotspot>& hotspots = settings.groups[g].hotspots;
        for (std::size_t h = 0; h < hotspots.size(); ++h) {
            const Hotspot& spot = hotspots[h];
            // Only the right and bottom edges need a look, since pixelsOf has already refused a
            // negative x or y. The sum is made in 64 bits because both parts can be as large as
            // INT_MAX. An edge may touch the border: in a module 1920 wide, x 1800 with width 120
            // passes and width 121 does not.
            if (0LL + spot.x + spot.width <= width && 0LL + spot.y + spot.height <= height) continue;
            Fault fault;
            fault.kind = Fault::Kind::OutsidePicture;
            fault.key = std::string(kGroupsKey) + "[" + std::to_string(g) + "].hotspots[" + std::to_string(h) + "]";
            fault.pictureWidth = static_cast<int>(width);
            fault.pictureHeight = static_cast<int>(height);
            throw Stop{fault};
        }
    }
}

ImageGroup groupOf(const Json& value, std::size_t index, std::vector<std::string>& unknownKeys)
{
    const std::string where = std::string(kGroupsKey) + "[" + std::to_string(index) + "]";
    if (!value.is_object()) wrongType(where, Fault::Expected::Object);
    // The first group starts from the window's sample picture; the others are empty.
    ImageGroup group;
    // Copies the default group, so a first group that leaves out "pictureAddress" keeps the sample
    // picture; a key that is present overwrites it, even with an empty text.
    if (index == 0) group = CarouselSettings{}.groups.front();
    for (const auto& [key, item] : value.items()) {
        if (key == "pictureAddress")
            group.pictureAddress = textOf(item, where + ".pictureAddress");
        else if (key == "linkAddress")
            group.linkAddress = textOf(item, where + ".linkAddress");
        else if (key == "hotspots")
            group.hotspots = hotspotsOf(item, where + ".hotspots", unknownKeys);
        else
            unknownKeys.push_back(where + "." + key);
    }
    return group;
}

std::vector<ImageGroup> groupsOf(const Json& value, std::vector<std::string>& unknownKeys)
{
    if (!value.is_array()) wrongType(kGroupsKey, Fault::Expected::Array);
    Fault fault;
    // An empty list is a fault, whereas a file with no "groups" key at all keeps the one default
    // group.
    if (value.empty()) {
        fault.kind = Fault::Kind::NoGroups;
        throw Stop{fault};
    }
    // Of the 201 groups allowed, one is the first and 200 are added ones.
    if (value.size() > static_cast<std::size_t>(kMaximumGroups)) {
        fault.kind = Fault::Kind::TooManyGroups;
        fault.count = value.size();
        throw Stop{fault};
    }
    std::vector<ImageGroup> groups;
    groups.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        groups.push_back(groupOf(value[i], i, unknownKeys));
    return groups;
}

// Starts from the defaults, so a key missing from the file leaves its default standing. The JSON
// object keeps its members sorted by key, not in file order, and of several faults the first in
// that sorted order is the one reported.
SavedSettings settingsOf(const Json& root, std::vector<std::string>& unknownKeys)
{
    SavedSettings saved;
    CarouselSettings& settings = saved.carousel;
    for (const auto& [key, value] : root.items()) {
        const auto text = std::find_if(std::begin(kTextFields), std::end(kTextFields),
                                       [&key](const TextField& f) { return key == f.key; });
        if (text != std::end(kTextFields)) {
            settings.*text->field = textOf(value, key);
            continue;
        }
        const auto flag = std::find_if(std::begin(kBoolFields), std::end(kBoolFields),
                                       [&key](const BoolField& f) { return key == f.key; });
        if (flag != std::end(kBoolFields)) {
            settings.*flag->field = boolOf(value, key);
            continue;
        }
        if (key == kStyleKey) {
            // The value is compared without a type check first: a number or null equals neither
            // name and falls through to the fault.
            if (value == kControlCard)
                settings.navigationStyle = NavigationStyle::ControlCard;
            else if (value == kThumbnail)
                settings.navigationStyle = NavigationStyle::Thumbnail;
            else
                wrongType(key, Fault::Expected::NavigationStyle);
        } else if (key == kGroupsKey) {
            settings.groups = groupsOf(value, unknownKeys);
        } else if (key == kNewWindowKey) {
            saved.openLinksInNewWindow = boolOf(value, key);
        } else if (key != kVersionKey) {
            unknownKeys.push_back(key);
        }
    }
    return saved;
}

// Line and column (both from 1) of a byte position counted from 1.
void placeOf(std::string_view text, std::size_t bytePosition, Fault& fault)
{
    const std::size_t end = std::min(bytePosition > 0 ? bytePosition - 1 : 0, text.size());
    fault.line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++fault.line;
            lineStart = i + 1;
        }
    }
    // Columns count bytes, so a Chinese character earlier in the line, three bytes in UTF-8, moves
    // the column on by three.
    fault.column = end - lineStart + 1;
}

std::string utf8Of(const Text& text) { return localToUtf8(text); }

}  // namespace

SettingsFileReading readSettingsJson(std::string_view utf8)
{
    // A byte order mark is dropped before parsing, so that the parser's byte position and placeOf
    // count from the same start.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    SettingsFileReading reading;
    Json root;
    try {
        root = Json::parse(utf8.begin(), utf8.end());
    } catch (const Json::parse_error& error) {
        Fault fault;
        fault.kind = Fault::Kind::NotJson;
        fault.detail = error.what();
        placeOf(utf8, error.byte, fault);
        reading.fault = fault;
        return reading;
    }
    // Text such as [] or 3 is valid JSON but has no keys to read.
    if (!root.is_object()) {
        Fault fault;
        fault.kind = Fault::Kind::NotAnObject;
        reading.fault = fault;
        return reading;
    }
    try {
        // The version comes first, so that a file in another format is reported as that and not by
        // whichever key happens to differ.
        checkVersion(root);
        SavedSettings settings = settingsOf(root, reading.unknownKeys);
        checkHotspotsInside(settings.carousel);
        // Reached only when every check has passed; a file with a fault never hands over half-read
        // settings.
        reading.settings = std::move(settings);
    } catch (const Stop& stop) {
        reading.fault = stop.fault;
        // Keys gathered before the fault cover just part of the file, so they are dropped and the
        // fault stands alone.
        reading.unknownKeys.clear();
    }
    return reading;
}

// Writes the settings as they are, without checks: a hotspot outside the picture or a list beyond
// its limit is written too, and readSettingsJson would then refuse the file. The caller sees to
// that beforehand.
std::string settingsJson(const SavedSettings& saved)
{
    const CarouselSettings& settings = saved.carousel;
    // The ordered variant keeps keys as they are inserted, which gives the file its fixed order:
    // version, texts, flags, style, groups last.
    nlohmann::ordered_json root;
    root[kVersionKey] = kSettingsFormatVersion;
    for (const TextField& f : kTextFields)
        root[f.key] = utf8Of(settings.*f.field);
    for (const BoolField& f : kBoolFields)
        root[f.key] = settings.*f.field;
    root[kStyleKey] = settings.navigationStyle == NavigationStyle::Thumbnail ? kThumbnail : kControlCard;
    root[kNewWindowKey] = saved.openLinksInNewWindow;
    nlohmann::ordered_json groups = nlohmann::ordered_json::array();
    for (const ImageGroup& group : settings.groups) {
        // The library makes an object, not an array, from a list whose items are all pairs led by
        // a string.
        nlohmann::ordered_json item = {{"pictureAddress", utf8Of(group.pictureAddress)},
                                       {"linkAddress", utf8Of(group.linkAddress)}};
        // A group without hotspots is written as before they existed.
        if (!group.hotspots.empty()) {
            nlohmann::ordered_json hotspots = nlohmann::ordered_json::array();
            for (const Hotspot& spot : group.hotspots)
                hotspots.push_back({{"x", spot.x},
                                    {"y", spot.y},
                                    {"width", spot.width},
                                    {"height", spot.height},
                                    {"linkAddress", utf8Of(spot.linkAddress)},
                                    {"title", utf8Of(spot.title)}});
            item["hotspots"] = std::move(hotspots);
        }
        groups.push_back(std::move(item));
    }
    root[kGroupsKey] = std::move(groups);
    // The texts come from GBK and are valid UTF-8; replacing guards the dump all the same.
    return root.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace zova
