// The settings file format, saving by replacing, and the history folder (no Qt): what
// behaves the same on every system. settings_storage_<system>_test.cpp has the rest.
#include "generator/settings_file.h"
#include "generator/carousel_rules.h"
#include "generator/settings_storage.h"
#include "text/charset.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zova {
namespace {

namespace fs = std::filesystem;
using Kind = SettingsFileFault::Kind;
using Expected = SettingsFileFault::Expected;

using test::contentsOf;
using test::TempFolder;
using test::writeFile;

// Uses values that a careless writer or reader would change: blanks at the ends, quotes, a
// backslash, a tab, Chinese text and an empty box. The flags are set as well, so a key that is not
// written or not read shows up as a difference.
SavedSettings richSettings()
{
    SavedSettings saved;
    CarouselSettings& s = saved.carousel;
    s.moduleWidth = "1921";
    s.moduleHeight = "";
    s.cutAbove = "12";
    s.slideInterval = utf8ToLocal(" 6 秒");
    s.leftArrowImage = utf8ToLocal("http://img.example/左.png?a=1&b=\"2\"");
    s.verticalSliding = true;
    s.fadeEffect = true;
    s.noStyle = true;
    s.navigationStyle = NavigationStyle::Thumbnail;
    s.defaultColour = utf8ToLocal("€ #123 ");
    s.borderColour = utf8ToLocal("红色\\\t");
    // The middle group is empty on purpose: it must come back as an empty group, neither dropped
    // nor filled with defaults.
    s.groups = {{utf8ToLocal("图一.jpg"), "http://shop.example/1"}, {"", ""}, {"p3.jpg", utf8ToLocal("链接")}};
    saved.openLinksInNewWindow = false;
    return saved;
}

// Hotspots in the first and the last group, up to the picture's edges and the cap.
SavedSettings settingsWithHotspots()
{
    SavedSettings saved;
    CarouselSettings& s = saved.carousel;
    // The size has to fit the hotspots below, because reading refuses a hotspot that reaches
    // outside the picture.
    s.moduleWidth = "1000";
    s.moduleHeight = "300";
    s.groups = {{"a.jpg", "http://shop.example/a", {{0, 0, 1000, 300, "http://shop.example/all", ""}}},
                {"b.jpg", ""},
                {"c.jpg", "http://shop.example/c"}};
    // The twenty hotspots are the most a group may have. Each is 50 wide, so the last one ends at
    // 950 + 50 = 1000, and each touches the bottom, since y and height add up to 300: for i = 19
    // they are 280 and 20.
    for (int i = 0; i < 20; ++i)
        s.groups[2].hotspots.push_back({50 * i, 300 - 1 - i, 50, 1 + i,
                                        Text("http://shop.example/c" + std::to_string(i)),
                                        utf8ToLocal("新品 \"" + std::to_string(i) + "\"")});
    return saved;
}

// Each record is written, read and compared as a whole, so a field added to the settings but
// forgotten in the writer or the reader fails here once a record gives it a value other than its
// default.
TEST(SettingsFile, WrittenSettingsReadBackUnchanged)
{
    SavedSettings many;
    // Adds 200 groups to the one a new record holds, which makes 201, the largest number a file
    // may have.
    for (int i = 1; i < 201; ++i)
        many.carousel.groups.push_back({Text("p" + std::to_string(i)), Text("l" + std::to_string(i))});
    for (const SavedSettings& saved : {SavedSettings{}, richSettings(), many, settingsWithHotspots()}) {
        const std::string json = settingsJson(saved);
        const SettingsFileReading reading = readSettingsJson(json);
        // The settings are dereferenced next, so a fault has to end the test here. The file's text
        // is printed with it.
        ASSERT_FALSE(reading.fault) << json;
        EXPECT_EQ(*reading.settings, saved);
        EXPECT_TRUE(reading.unknownKeys.empty());
        // The version leads; the file is UTF-8 and ends with a line break.
        EXPECT_EQ(json.rfind("{\n  \"formatVersion\": 1,\n", 0), 0u) << json;
        EXPECT_EQ(json.back(), '\n');
        // Going to GBK and back must not change the file, which shows that it is valid UTF-8 and
        // holds no character the program's own encoding lacks.
        EXPECT_EQ(localToUtf8(utf8ToLocal(json)), json);
    }
    // The backslash and the tab are escaped, while Chinese characters are written as they are and
    // stay readable in an editor.
    EXPECT_NE(settingsJson(richSettings()).find("\"borderColour\": \"红色\\\\\\t\""), std::string::npos);
    // A group without hotspots is written as before there were any.
    EXPECT_EQ(settingsJson(richSettings()).find("hotspots"), std::string::npos);
    const std::string withHotspots = settingsJson(settingsWithHotspots());
    // The closing brace follows the link address directly, so the group without hotspots has no
    // empty "hotspots" list.
    EXPECT_NE(withHotspots.find(R"("pictureAddress": "b.jpg",
      "linkAddress": ""
    },)"),
              std::string::npos)
        << withHotspots;
    // Fixes the order of the keys and the indentation. The empty title is written out although a
    // reader does not need it.
    EXPECT_NE(withHotspots.find(R"({
          "x": 0,
          "y": 0,
          "width": 1000,
          "height": 300,
          "linkAddress": "http://shop.example/all",
          "title": ""
        })"),
              std::string::npos)
        << withHotspots;
}

// The hotspots stand before the module size in this text, so they can be checked against the
// picture only after the whole file is read. The second one ends exactly at the edges, 1299 + 1 =
// 1300 and 499 + 1 = 500, and is accepted.
TEST(SettingsFile, HotspotsAsTheyAreWrittenByHand)
{
    // The size may follow the groups; the title may be left out; keys of a newer version
    // are reported and passed over.
    const SettingsFileReading reading = readSettingsJson(R"({"groups": [{}, {"pictureAddress": "b.jpg",
        "hotspots": [{"x": 500, "y": 60, "width": 300, "height": 240, "linkAddress": "https://shop.example/新", "title": "新品"},
                     {"linkAddress": "https://shop.example/q", "height": 1, "width": 1, "y": 499, "x": 1299, "shape": "oval"}]}],
        "moduleWidth": "1300", "moduleHeight": "500"})");
    // Prints the key at fault if the reading fails, and ends the test before the settings are
    // used.
    ASSERT_TRUE(reading.settings) << (reading.fault ? reading.fault->key : "");
    const std::vector<Hotspot> expected = {
        {500, 60, 300, 240, utf8ToLocal("https://shop.example/新"), utf8ToLocal("新品")},
        {1299, 499, 1, 1, "https://shop.example/q", ""}};
    EXPECT_EQ(reading.settings->carousel.groups[1].hotspots, expected);
    EXPECT_TRUE(reading.settings->carousel.groups[0].hotspots.empty());
    // The key is given with its full path, so that a user can find it in a file with many groups.
    EXPECT_EQ(reading.unknownKeys, (std::vector<std::string>{"groups[1].hotspots[1].shape"}));
    // The text read had no version, but writing it again adds one. Position 4 is right behind the
    // opening brace, the line break and the two blanks of indentation.
    EXPECT_EQ(settingsJson(*reading.settings).find("\"formatVersion\": 1,"), 4u);
}

// Every bad hotspot is refused, and the fault names its group and hotspot as the file
// counts them (from 0), like every other bad value.
TEST(SettingsFile, BadHotspotsAreRefusedNamingTheirGroup)
{
    // Puts the hotspots under test into the third group, so the expected keys begin with
    // groups[2]. An index taken from the wrong list or counted from 1 would show.
    const auto file = [](const std::string& hotspots,
                         const std::string& size = R"("moduleWidth": "800", "moduleHeight": "200")") {
        return R"({)" + size + R"(, "groups": [{}, {}, {"hotspots": )" + hotspots + "}]}";
    };
    const std::string spot = R"("linkAddress": "l")";
    // Builds 21 hotspots, one more than a group may have. Each of them fits the picture, so their
    // number is the only thing wrong.
    std::string cap = "[";
    for (int i = 0; i < 21; ++i)
        cap += std::string(i ? ", " : "") + R"({"x": 0, "y": 0, "width": 1, "height": 1})";
    cap += "]";
    // A position may be 0 but not negative, while a width or height must be at least 1. The right
    // and bottom edges are checked by sum: 700 + 101 = 801 is past 800, and 150 + 51 = 201 is past
    // 200. A width of 9999999999 does not fit in 32 bits and must still be reported as outside,
    // not wrap around to a small number.
    const struct {
        const char* name;
        std::string json;
        Kind kind;
        std::string key;
        // Compared only for BelowMinimum; the 0 in the other rows has no meaning.
        long long minimum;
    } table[] = {
        {"past the right edge",
         file(R"([{"x": 0, "y": 0, "width": 1, "height": 1}, {"x": 700, "y": 0, "width": 101, "height": 10}])"),
         Kind::OutsidePicture, "groups[2].hotspots[1]", 0},
        {"past the bottom", file(R"([{"x": 0, "y": 150, "width": 10, "height": 51}])"), Kind::OutsidePicture,
         "groups[2].hotspots[0]", 0},
        {"past a size given later",
         R"({"groups": [{"hotspots": [{"x": 0, "y": 0, "width": 900, "height": 10}]}], "moduleWidth": "800"})",
         Kind::OutsidePicture, "groups[0].hotspots[0]", 0},
        {"a picture of no size", file(R"([{"x": 0, "y": 0, "width": 1, "height": 1}])", R"("moduleWidth": "")"),
         Kind::OutsidePicture, "groups[2].hotspots[0]", 0},
        {"far too large", file(R"([{"x": 1, "y": 0, "width": 9999999999, "height": 1}])"), Kind::OutsidePicture,
         "groups[2].hotspots[0]", 0},
        {"negative x", file(R"([{"x": -1, "y": 0, "width": 10, "height": 10}])"), Kind::BelowMinimum,
         "groups[2].hotspots[0].x", 0},
        {"negative y", file(R"([{"x": 0, "y": -5, "width": 10, "height": 10}])"), Kind::BelowMinimum,
         "groups[2].hotspots[0].y", 0},
        {"no width", file(R"([{"x": 0, "y": 0, "width": 0, "height": 10}])"), Kind::BelowMinimum,
         "groups[2].hotspots[0].width", 1},
        {"negative height", file(R"([{"x": 0, "y": 0, "width": 10, "height": -10}])"), Kind::BelowMinimum,
         "groups[2].hotspots[0].height", 1},
        {"21 in a group", file(cap), Kind::TooManyHotspots, "groups[2].hotspots", 0},
    };
    for (const auto& row : table) {
        const SettingsFileReading reading = readSettingsJson(row.json);
        ASSERT_TRUE(reading.fault) << row.name;
        // A fault and settings exclude each other: a file with one bad hotspot gives no settings
        // at all, not the part read so far.
        EXPECT_FALSE(reading.settings) << row.name;
        EXPECT_TRUE(reading.unknownKeys.empty()) << row.name;
        EXPECT_EQ(reading.fault->kind, row.kind) << row.name;
        EXPECT_EQ(reading.fault->key, row.key) << row.name;
        if (row.kind == Kind::BelowMinimum) {
            EXPECT_EQ(reading.fault->minimum, row.minimum) << row.name;
        }
    }
    // The fault carries the number found, 21, so that a message can name it.
    EXPECT_EQ(readSettingsJson(file(cap)).fault->count, 21u);
    // The first row is past the right edge only, yet the fault gives both sides of the picture it
    // was checked against.
    const SettingsFileFault outside = *readSettingsJson(table[0].json).fault;
    EXPECT_EQ(outside.pictureWidth, 800);
    EXPECT_EQ(outside.pictureHeight, 200);

    // A missing number is reported like one of the wrong type, with the key it should have had: a
    // hotspot without a height and one with a height of null give the same fault. A fraction such
    // as 10.5 is refused, not rounded.
    const struct {
        const char* name;
        std::string hotspots;
        std::string key;
        Expected expected;
    } types[] = {
        {"not an array", R"({"x": 0})", "groups[2].hotspots", Expected::Array},
        {"not an object", R"([[0, 0, 10, 10]])", "groups[2].hotspots[0]", Expected::Object},
        {"x as text", R"([{"x": "0", "y": 0, "width": 10, "height": 10, )" + spot + "}]", "groups[2].hotspots[0].x",
         Expected::Integer},
        {"a fraction of a pixel", R"([{"x": 0, "y": 0, "width": 10.5, "height": 10}])", "groups[2].hotspots[0].width",
         Expected::Integer},
        {"no height", R"([{"x": 0, "y": 0, "width": 10}])", "groups[2].hotspots[0].height", Expected::Integer},
        {"height null", R"([{"x": 0, "y": 0, "width": 10, "height": null}])", "groups[2].hotspots[0].height",
         Expected::Integer},
        {"link as number", R"([{"x": 0, "y": 0, "width": 10, "height": 10, "linkAddress": 7}])",
         "groups[2].hotspots[0].linkAddress", Expected::String},
        {"title as bool", R"([{"x": 0, "y": 0, "width": 10, "height": 10, "title": true}])",
         "groups[2].hotspots[0].title", Expected::String},
    };
    for (const auto& row : types) {
        const SettingsFileReading reading = readSettingsJson(file(row.hotspots));
        ASSERT_TRUE(reading.fault) << row.name;
        EXPECT_FALSE(reading.settings) << row.name;
        EXPECT_EQ(reading.fault->kind, Kind::WrongType) << row.name;
        EXPECT_EQ(reading.fault->key, row.key) << row.name;
        EXPECT_EQ(reading.fault->expected, row.expected) << row.name;
    }
}

// Hand-written files: missing keys take the window's start values, a byte-order mark and
// unknown keys do not stop the reading.
TEST(SettingsFile, HandWrittenFilesTakeTheStartValuesForMissingKeys)
{
    // The first three bytes are the UTF-8 byte-order mark that some editors put in front of a
    // file. The empty object behind it gives the start values for everything.
    const SettingsFileReading empty = readSettingsJson("\xEF\xBB\xBF{}");
    ASSERT_TRUE(empty.settings);
    EXPECT_EQ(*empty.settings, SavedSettings{});

    const SettingsFileReading some = readSettingsJson(
        R"({"moduleWidth": "1500", "groups": [{"linkAddress": "首页.html"}, {"pictureAddress": "b.jpg", "x": 1}, {}],
            "formatVersion": 1, "colour": "red", "navigationStyle": "Thumbnail"})");
    ASSERT_TRUE(some.settings);
    CarouselSettings expected;
    expected.moduleWidth = "1500";
    expected.navigationStyle = NavigationStyle::Thumbnail;
    // Only the first group takes the default picture address when the key is missing. In later
    // groups a missing address stays empty, so {} in third place is a group with two empty texts.
    expected.groups = {{kDefaultPictureAddress, utf8ToLocal("首页.html")}, {"b.jpg", ""}, {"", ""}};
    EXPECT_EQ(some.settings->carousel, expected);
    EXPECT_TRUE(some.settings->openLinksInNewWindow);
    // Unknown keys are listed, not refused, and a key inside a group is named with the group's
    // index.
    EXPECT_EQ(some.unknownKeys, (std::vector<std::string>{"colour", "groups[1].x"}));

    // The fade effect came later: a file without it slides, one with it fades.
    const SettingsFileReading fading = readSettingsJson(R"({"verticalSliding": true, "fadeEffect": true})");
    ASSERT_TRUE(fading.settings);
    EXPECT_TRUE(fading.settings->carousel.fadeEffect);
    // Both flags are kept as the file gives them. That the fade effect wins is decided when the
    // module is assembled, not when the file is read.
    EXPECT_TRUE(fading.settings->carousel.verticalSliding);
    EXPECT_FALSE(readSettingsJson(R"({"verticalSliding": true})").settings->carousel.fadeEffect);
}

// A fault has a key only where a single value is to blame. Text that is not JSON, an unknown
// version and a wrong number of groups leave it empty.
TEST(SettingsFile, FaultsNameWhatIsWrong)
{
    // 202 empty groups, one more than a file may have. An empty group is valid by itself, so only
    // the number is at fault.
    std::string tooMany = R"({"groups": [)";
    for (int i = 0; i < 202; ++i)
        tooMany += i == 0 ? "{}" : ", {}";
    tooMany += "]}";
    // An unknown version is reported before anything else: the row with version 2 also has a
    // number where text belongs, and the fault is still the version. The huge version does not fit
    // in a signed 64-bit integer and must count as unknown, not as a wrong type. Style names are
    // compared with their letter case, so "thumbnail" is refused.
    const struct {
        const char* name;
        std::string json;
        Kind kind;
        std::string key;
        // Compared only for WrongType; in the other rows String just fills the field.
        Expected expected;
    } table[] = {
        {"cut short", R"({"moduleWidth": "1920",)", Kind::NotJson, "", Expected::String},
        {"not UTF-8", "{\"moduleWidth\": \"\xB0\xA1\"}", Kind::NotJson, "", Expected::String},
        {"empty file", "", Kind::NotJson, "", Expected::String},
        {"array", "[1, 2]", Kind::NotAnObject, "", Expected::String},
        {"number for text", R"({"moduleWidth": 1920})", Kind::WrongType, "moduleWidth", Expected::String},
        {"text for bool", R"({"hideArrows": "true"})", Kind::WrongType, "hideArrows", Expected::Boolean},
        {"null for the new-window box", R"({"openLinksInNewWindow": null})", Kind::WrongType, "openLinksInNewWindow",
         Expected::Boolean},
        {"style", R"({"navigationStyle": "thumbnail"})", Kind::WrongType, "navigationStyle", Expected::NavigationStyle},
        {"groups object", R"({"groups": {}})", Kind::WrongType, "groups", Expected::Array},
        {"group text", R"({"groups": ["a.jpg"]})", Kind::WrongType, "groups[0]", Expected::Object},
        {"link number", R"({"groups": [{}, {"linkAddress": 5}]})", Kind::WrongType, "groups[1].linkAddress",
         Expected::String},
        {"version text", R"({"formatVersion": "1"})", Kind::WrongType, "formatVersion", Expected::Integer},
        {"version fraction", R"({"formatVersion": 1.5})", Kind::WrongType, "formatVersion", Expected::Integer},
        {"version 2", R"({"formatVersion": 2, "moduleWidth": 5})", Kind::UnknownVersion, "", Expected::String},
        {"version 0", R"({"formatVersion": 0})", Kind::UnknownVersion, "", Expected::String},
        {"version -1", R"({"formatVersion": -1})", Kind::UnknownVersion, "", Expected::String},
        {"version huge", R"({"formatVersion": 18446744073709551615})", Kind::UnknownVersion, "", Expected::String},
        {"no groups", R"({"groups": []})", Kind::NoGroups, "", Expected::String},
        {"202 groups", tooMany, Kind::TooManyGroups, "", Expected::String},
        {"NUL in a later link", R"({"groups": [{}, {"linkAddress": "a\u0000b"}]})", Kind::NulInText,
         "groups[1].linkAddress", Expected::String},
        {"NUL at the end of a box", R"({"borderColour": "#FFF\u0000"})", Kind::NulInText, "borderColour",
         Expected::String},
    };
    for (const auto& row : table) {
        const SettingsFileReading reading = readSettingsJson(row.json);
        ASSERT_TRUE(reading.fault) << row.name;
        EXPECT_FALSE(reading.settings) << row.name;
        EXPECT_EQ(reading.fault->kind, row.kind) << row.name;
        EXPECT_EQ(reading.fault->key, row.key) << row.name;
        // The expected type is set only for a value of the wrong type, so it is not looked at for
        // other kinds.
        if (row.kind == Kind::WrongType) {
            EXPECT_EQ(reading.fault->expected, row.expected) << row.name;
        }
    }
    // The window and zova-assemble name the box in the same words.
    EXPECT_NE(nulInTextMessage("groups[1].linkAddress").find("“第2组链接地址”"), std::string::npos);
    // Boxes outside the groups are named by their caption alone, without a group number.
    EXPECT_NE(nulInTextMessage("cutBelow").find("“消除下方”"), std::string::npos);
    EXPECT_EQ(readSettingsJson(R"({"formatVersion": 2})").fault->version, 2);
    EXPECT_EQ(readSettingsJson(tooMany).fault->count, 202u);
    // The place of a syntax error, counted in lines and columns from 1.
    const SettingsFileFault place = *readSettingsJson("{\n  \"a\": \"b\",\n  oops\n}").fault;
    // The bad word is on the third line behind two blanks, so its first letter is in column 3.
    EXPECT_EQ(place.line, 3u);
    EXPECT_EQ(place.column, 3u);
}

// Goes from no file to a short text, a longer one and an empty one. The last step shows that
// nothing of the old contents stays behind when the new ones are shorter.
TEST(SettingsStorage, ReplacingWritesTheWholeFile)
{
    TempFolder folder;
    const fs::path file = folder.path / u8"设置.json";
    ASSERT_TRUE(platform::replaceFile(file, "first").ok());
    EXPECT_EQ(contentsOf(file), "first");
    ASSERT_TRUE(platform::replaceFile(file, "second, longer").ok());
    EXPECT_EQ(contentsOf(file), "second, longer");
    ASSERT_TRUE(platform::replaceFile(file, "").ok());
    EXPECT_EQ(contentsOf(file), "");
    // A file name without a folder is taken in the current folder.
    const fs::path here = fs::current_path();
    // The current folder belongs to the whole process. It is set back before the result is
    // checked, so a failure cannot leave later tests in a temporary folder that is about to be
    // removed.
    fs::current_path(folder.path);
    const bool bare = platform::replaceFile(u8"当前.json", "bare").ok();
    fs::current_path(here);
    EXPECT_TRUE(bare);
    EXPECT_EQ(contentsOf(folder.path / u8"当前.json"), "bare");
    // Saving goes through a temporary file with .zova-save in its name, and after four successful
    // saves none may be left.
    EXPECT_EQ(folder.countOf(".zova-save"), 0);
}

// Failures on every system: a parent that is a file, a folder in the file's place. The old
// file stays whole and no temporary file is left.
TEST(SettingsStorage, FailedSavesKeepTheOldFile)
{
    TempFolder folder;
    const fs::path plain = folder.path / "plain";
    writeFile(plain, "not a folder");
    // No file can be created below a path that is itself a file, so saving fails in its first
    // step.
    const platform::SaveResult underFile = platform::replaceFile(plain / "settings.json", "x");
    EXPECT_EQ(underFile.failedAt, platform::SaveStep::Create);
    EXPECT_TRUE(underFile.error);
    EXPECT_EQ(contentsOf(plain), "not a folder");

    const fs::path taken = folder.path / "taken.json";
    fs::create_directory(taken);
    // A file inside the folder shows whether the failed save touched its contents.
    writeFile(taken / "inside", "kept");
    const platform::SaveResult onFolder = platform::replaceFile(taken, "x");
    // The temporary file could be written here, and only the last step fails. The check at the end
    // of the test shows that it is removed again in that case.
    EXPECT_EQ(onFolder.failedAt, platform::SaveStep::Rename);
    EXPECT_TRUE(onFolder.error);
    EXPECT_TRUE(fs::is_directory(taken));
    EXPECT_EQ(contentsOf(taken / "inside"), "kept");

    EXPECT_EQ(folder.countOf(".zova-save"), 0);
}

TEST(SettingsStorage, WholeFileReading)
{
    TempFolder folder;
    writeFile(folder.path / u8"甲.json", "{}");
    // The limit is the largest size allowed, not the first one refused: two bytes pass with a
    // limit of 2 and fail with 1.
    EXPECT_EQ(platform::readWholeFile(folder.path / u8"甲.json", 2).bytes, "{}");
    EXPECT_FALSE(platform::readWholeFile(folder.path / u8"甲.json", 2).error);
    const platform::FileRead large = platform::readWholeFile(folder.path / u8"甲.json", 1);
    EXPECT_TRUE(large.tooLarge());
    EXPECT_EQ(large.error, std::errc::file_too_large);
    // A file over the limit gives no bytes at all, so a caller cannot mistake the beginning of a
    // file for the whole.
    EXPECT_TRUE(large.bytes.empty());
    writeFile(folder.path / "empty.json", "");
    // An empty file is no error, even with a limit of 0. Only the error field tells it from a file
    // that could not be read.
    const platform::FileRead empty = platform::readWholeFile(folder.path / "empty.json", 0);
    EXPECT_FALSE(empty.error);
    EXPECT_TRUE(empty.bytes.empty());
    // Larger than one read.
    const std::string big(200000, 'b');
    writeFile(folder.path / "big.json", big);
    EXPECT_EQ(platform::readWholeFile(folder.path / "big.json", big.size()).bytes, big);
    EXPECT_EQ(platform::readWholeFile(folder.path / "absent.json", 100).error, std::errc::no_such_file_or_directory);
    // A folder gets an error of its own and is not read as an empty file.
    EXPECT_EQ(platform::readWholeFile(folder.path, 100).error, std::errc::is_a_directory);
}

TEST(SettingsHistory, KeepsTheNewestAndLeavesOtherFilesAlone)
{
    TempFolder root;
    const fs::path folder = root.path / "history" / "deeper";  // made when needed
    // Each part of the date and time is padded, so names sort by time when compared as text. The
    // sequence number is not padded, which is why it has to be compared as a number.
    EXPECT_EQ(settingsFileName({2014, 11, 27, 9, 5, 3}), "轮播设置_2014-11-27_09-05-03.json");
    EXPECT_EQ(settingsFileName({2014, 11, 27, 9, 5, 3}, 12), "轮播设置_2014-11-27_09-05-03_12.json");

    // Twelve in one second, then a later and an earlier second: names order them by time,
    // and the sequence counts as a number (12 after 2).
    const DateTime second{2026, 12, 13, 23, 59, 59};
    // All twelve share one second and so differ only in the sequence part of their names. The
    // limit of 50 keeps any of them from being removed yet.
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(addHistoryEntry(folder, second, "entry " + std::to_string(i), 50).ok());
    ASSERT_TRUE(addHistoryEntry(folder, {2027, 1, 1, 0, 0, 0}, "next year", 50).ok());
    ASSERT_TRUE(addHistoryEntry(folder, {2026, 1, 1, 0, 0, 0}, "early", 50).ok());
    // Neither this file nor the next has a name of the history's form. Both must stay out of the
    // list and survive the trimming; the second differs only in having a letter where the sequence
    // number goes.
    writeFile(folder / "mine.json", "a file of the user's");
    writeFile(folder / u8"轮播设置_2026-12-13_23-59-59_x.json", "not ours either");

    std::vector<fs::path> files = historyFiles(folder);
    // Twelve entries of one second and two others. The two foreign files are not counted.
    ASSERT_EQ(files.size(), 14u);
    EXPECT_EQ(contentsOf(files.front()), "early");
    EXPECT_EQ(contentsOf(files[1]), "entry 1");
    // Sorted as plain text, the sequence 12 would come before 2, and entry 12 would not stand in
    // last place among its second.
    EXPECT_EQ(contentsOf(files[12]), "entry 12");
    EXPECT_EQ(contentsOf(files.back()), "next year");
    // The names are the UTF-8 ones, on every system.
    EXPECT_EQ(files.front().filename(), fs::path(u8"轮播设置_2026-01-01_00-00-00.json"));

    // Down to the newest five.
    ASSERT_TRUE(addHistoryEntry(folder, {2027, 1, 1, 0, 0, 1}, "newest", 5).ok());
    files = historyFiles(folder);
    // Of fifteen entries the oldest ten are gone. Entries 10, 11 and 12, the one of the next year
    // and the newest remain, and the new entry itself counts towards the five.
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(contentsOf(files[0]), "entry 10");
    EXPECT_EQ(contentsOf(files[2]), "entry 12");
    EXPECT_EQ(contentsOf(files[4]), "newest");
    EXPECT_TRUE(fs::exists(folder / "mine.json"));
    EXPECT_TRUE(fs::exists(folder / u8"轮播设置_2026-12-13_23-59-59_x.json"));
}

TEST(SettingsHistory, HistoryFolderThatCannotBeMadeIsReported)
{
    TempFolder root;
    // A plain file stands where the history's parent folder would have to be, so the folder cannot
    // be made. The failure comes back as a result with an error code, like that of a failed save.
    writeFile(root.path / "file", "");
    const platform::SaveResult result = addHistoryEntry(root.path / "file" / "history", {2026, 1, 1, 0, 0, 0}, "x");
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error);
}

}  // namespace
}  // namespace zova
