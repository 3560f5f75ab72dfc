// The settings file: a carousel's settings as a UTF-8 JSON object, the one format that the
// window saves and opens and that zova-assemble reads. The README describes the keys.
//
// Reading checks the whole file before anything is used: the caller gets either complete
// settings or the first fault, never a mixture.
#pragma once

#include "generator/carousel_rules.h"
#include "generator/carousel_settings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

// The format version written into every file. A file without the key is read as this
// version (files written by hand for zova-assemble have none).
constexpr int kSettingsFormatVersion = 1;

// What a settings file holds: the carousel settings and the one check box of the window
// that no command reads.
struct SavedSettings {
    CarouselSettings carousel;
    bool openLinksInNewWindow = true;
    friend bool operator==(const SavedSettings&, const SavedSettings&) = default;
};

struct SettingsFileFault {
    enum class Kind {
        NotJson,          // detail: the parser's message; line and column of the fault
        NotAnObject,      // the file holds JSON, but not an object
        WrongType,        // key: where; expected: what it must be
        UnknownVersion,   // version: the file's version
        NoGroups,         // "groups" is an empty array
        TooManyGroups,    // count: the number of groups in the file
        TooManyHotspots,  // key: the group's "groups[2].hotspots"; count: how many it holds
        BelowMinimum,     // key: the hotspot's field, "groups[2].hotspots[0].width"; minimum
        OutsidePicture,   // key: the hotspot, "groups[2].hotspots[0]"; pictureWidth, pictureHeight
        NulInText,        // key: the text that holds a NUL (U+0000), which no text keeps
    };
    enum class Expected { String, Boolean, Object, Array, Integer, NavigationStyle };

    Kind kind = Kind::NotJson;
    std::string key;  // "moduleWidth", "groups[3].linkAddress"
    Expected expected = Expected::String;
    std::string detail;
    std::size_t line = 0;
    std::size_t column = 0;
    long long version = 0;
    std::size_t count = 0;
    long long minimum = 0;
    // The picture's size that a hotspot must stay inside: the file's module width and height.
    int pictureWidth = 0;
    int pictureHeight = 0;
};

struct SettingsFileReading {
    std::optional<SavedSettings> settings;   // set when the file is good
    std::optional<SettingsFileFault> fault;  // set when it is not
    std::vector<std::string> unknownKeys;    // ignored keys, as "key" or "groups[2].key"
};

// Reads settings from the bytes of a file (UTF-8; a leading byte-order mark is skipped).
// A missing key takes the value the window shows at start; in groups after the first, a
// missing address is the empty text. Texts are converted to GBK; characters GBK lacks
// become "?".
SettingsFileReading readSettingsJson(std::string_view utf8);

// The file's bytes for these settings: every key, the format version first, UTF-8,
// indented, ending with a line break.
std::string settingsJson(const SavedSettings& settings);

}  // namespace zova
