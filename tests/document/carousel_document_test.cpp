// The carousel document: what it holds as typed, what it tells of its changes, and the
// settings it gives for a module and a file.
#include "document/carousel_document.h"
#include "text/charset.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace zova {
namespace {

using Address = CarouselDocument::Address;
using Flag = CarouselDocument::Flag;

// Every signal the document sends, as one word each, in order.
struct Told {
    explicit Told(CarouselDocument& document)
    {
        QObject::connect(&document, &CarouselDocument::textChanged, [this](TextField) { seen.append("text"); });
        QObject::connect(&document, &CarouselDocument::addressChanged,
                         [this](int index, Address) { seen.append(QStringLiteral("address%1").arg(index)); });
        QObject::connect(&document, &CarouselDocument::hotspotsChanged,
                         [this](int index) { seen.append(QStringLiteral("hotspots%1").arg(index)); });
        QObject::connect(&document, &CarouselDocument::groupCountChanged,
                         [this](int count) { seen.append(QStringLiteral("count%1").arg(count)); });
        QObject::connect(&document, &CarouselDocument::flagChanged, [this](Flag) { seen.append("flag"); });
        QObject::connect(&document, &CarouselDocument::navigationStyleChanged, [this] { seen.append("style"); });
        QObject::connect(&document, &CarouselDocument::changed, [this] { seen.append("changed"); });
    }
    QStringList take() { return std::exchange(seen, {}); }
    QStringList seen;
};

TEST(CarouselDocument, StartsWithTheDefaultsAndKeepsWhatIsTypedUntilAModuleOrFileIsMade)
{
    CarouselDocument document;
    EXPECT_EQ(document.savedSettings(), SavedSettings{});
    EXPECT_EQ(document.text(&CarouselSettings::moduleWidth), QStringLiteral("1920"));

    // Characters GBK lacks and line breaks are kept as typed; only the settings made for a
    // module or a file hold GBK, where such a character becomes "?" per UTF-16 unit.
    const QString typed = QStringLiteral("😀红\n€");
    document.setText(&CarouselSettings::focusColour, typed);
    document.setAddress(0, Address::Link, QStringLiteral("http://a.example/\tb"));
    EXPECT_EQ(document.text(&CarouselSettings::focusColour), typed);
    const SavedSettings saved = document.savedSettings();
    EXPECT_EQ(localToUtf8(saved.carousel.focusColour), "??红\n€");
    EXPECT_EQ(localToUtf8(saved.carousel.groups.front().linkAddress), "http://a.example/\tb");

    // Settings read back give the same content, but what GBK lost stays lost.
    const CarouselDocument::Content back = CarouselDocument::contentOf(saved);
    EXPECT_EQ(back.groups, document.content().groups);
    EXPECT_EQ(back.texts.value(9), QStringLiteral("??红\n€"));

    // A file with both the fade and the vertical direction fades.
    SavedSettings both;
    both.carousel.verticalSliding = true;
    both.carousel.fadeEffect = true;
    EXPECT_FALSE(CarouselDocument::contentOf(both).verticalSliding);
}

TEST(CarouselDocument, TellsEachChangeOnceAndNothingForWhatIsThereAlready)
{
    CarouselDocument document;
    Told told(document);
    const struct {
        const char* name;
        std::function<void()> change;
        QStringList expected;
    } table[] = {
        {"the same text", [&] { document.setText(&CarouselSettings::cutAbove, QStringLiteral("0")); }, {}},
        {"a new text",
         [&] { document.setText(&CarouselSettings::cutAbove, QStringLiteral("3")); },
         {"text", "changed"}},
        {"more groups", [&] { document.setGroupCount(3); }, {"count3", "changed"}},
        {"an address",
         [&] { document.setAddress(2, Address::Picture, QStringLiteral("p.jpg")); },
         {"address2", "changed"}},
        {"an address beyond the groups", [&] { document.setAddress(3, Address::Picture, QStringLiteral("x")); }, {}},
        {"no groups is one", [&] { document.setGroupCount(0); }, {"count1", "changed"}},
        {"beyond the cap is the cap",
         [&] { document.setGroupCount(500); },
         {QStringLiteral("count%1").arg(kMaximumGroups), "changed"}},
        {"a flag", [&] { document.setFlag(Flag::HideArrows, true); }, {"flag", "changed"}},
        {"the same flag", [&] { document.setFlag(Flag::HideArrows, true); }, {}},
        {"the style", [&] { document.setNavigationStyle(NavigationStyle::Thumbnail); }, {"style", "changed"}},
    };
    for (const auto& row : table) {
        row.change();
        EXPECT_EQ(told.take(), row.expected) << row.name;
    }

    // Replacing everything tells what differs, and changed() once at the end.
    CarouselDocument::Content content = document.content();
    content.texts[0] = QStringLiteral("990");
    content.groups.resize(2);
    content.groups[1].link = QStringLiteral("l");
    content.noStyle = true;
    document.setContent(content);
    EXPECT_EQ(told.take(), (QStringList{"text", "count2", "address1", "flag", "changed"}));
    EXPECT_EQ(document.content(), content);
    document.setContent(content);
    EXPECT_TRUE(told.take().isEmpty());
    // Content that is no document's (no groups) changes nothing.
    content.groups.clear();
    document.setContent(content);
    EXPECT_TRUE(told.take().isEmpty());
    EXPECT_EQ(document.groupCount(), 2);
}

using Spot = CarouselDocument::Hotspot;

// The hotspots as typed (a title GBK lacks, a link with a line break) go into the settings
// for a module and a file, and back; each change of them is told.
TEST(CarouselDocument, HoldsEachGroupsHotspotsAndGivesThemToModuleAndFile)
{
    CarouselDocument document;
    Told told(document);
    document.setGroupCount(3);
    told.take();
    const QVector<Spot> first{{500, 60, 300, 240, QStringLiteral("https://shop.example/新"), QStringLiteral("新品😀")},
                              {0, 0, 1920, 1, QStringLiteral("a\nb"), QString()}};
    const QVector<Spot> third{{1, 2, 3, 4, QString(), QStringLiteral("无链接")}};
    document.setHotspots(0, first);
    document.setHotspots(2, third);
    document.setHotspots(2, third);
    document.setHotspots(3, third);  // no such group
    EXPECT_EQ(told.take(), (QStringList{"hotspots0", "changed", "hotspots2", "changed"}));
    EXPECT_EQ(document.group(0).hotspots, first);
    EXPECT_TRUE(document.group(1).hotspots.isEmpty());

    const SavedSettings saved = document.savedSettings();
    ASSERT_EQ(saved.carousel.groups.size(), 3u);
    const std::vector<Hotspot>& made = saved.carousel.groups[0].hotspots;
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], (Hotspot{500, 60, 300, 240, utf8ToLocal("https://shop.example/新"), utf8ToLocal("新品??")}));
    EXPECT_EQ(made[1].linkAddress, utf8ToLocal("a\nb"));
    EXPECT_TRUE(saved.carousel.groups[1].hotspots.empty());
    EXPECT_EQ(saved.carousel.groups[2].hotspots.size(), 1u);
    EXPECT_EQ(document.carouselSettings(), saved.carousel);

    // Read back, every group has its own again; only what GBK lacks is lost.
    const CarouselDocument::Content back = CarouselDocument::contentOf(saved);
    ASSERT_EQ(back.groups.size(), 3);
    EXPECT_EQ(back.groups[0].hotspots[0].title, QStringLiteral("新品??"));
    EXPECT_EQ(back.groups[0].hotspots[1], first[1]);
    EXPECT_EQ(back.groups[2].hotspots, third);

    // Replacing everything tells the groups whose hotspots differ.
    CarouselDocument::Content content = document.content();
    content.groups[1].hotspots = third;
    content.groups[2].hotspots.clear();
    document.setContent(content);
    EXPECT_EQ(told.take(), (QStringList{"hotspots1", "hotspots2", "changed"}));
}

// Rows rearranged: each group's hotspots go where the origins say, the rest is untouched.
TEST(CarouselDocument, RearrangedHotspotsFollowTheirOrigins)
{
    const QVector<Spot> a{{1, 1, 1, 1, QStringLiteral("a"), QString()}};
    const QVector<Spot> b{{2, 2, 2, 2, QStringLiteral("b"), QString()}, {3, 3, 3, 3, QStringLiteral("b2"), QString()}};
    const QVector<Spot> c{{4, 4, 4, 4, QStringLiteral("c"), QString()}};
    const struct {
        const char* name;
        QVector<int> origins;
        QVector<QVector<Spot>> expected;
    } table[] = {
        {"a swap", {1, 0, 2}, {b, a, c}},
        {"a removal of the first", {1, 2, -1}, {b, c, {}}},
        {"out of range is none", {0, 7, 2}, {a, {}, c}},
        {"short: the rest stays", {2}, {c, b, c}},
        {"the same order", {0, 1, 2}, {a, b, c}},
    };
    for (const auto& row : table) {
        CarouselDocument document;
        document.setGroupCount(3);
        document.setAddress(1, Address::Picture, QStringLiteral("p1"));
        document.setHotspots(0, a);
        document.setHotspots(1, b);
        document.setHotspots(2, c);
        const CarouselDocument::Content before = document.content();
        Told told(document);
        document.rearrangeHotspots(row.origins);
        QVector<QVector<Spot>> held;
        for (int i = 0; i < document.groupCount(); ++i)
            held.append(document.group(i).hotspots);
        EXPECT_EQ(held, row.expected) << row.name;
        EXPECT_EQ(document.group(1).picture, QStringLiteral("p1")) << row.name;
        EXPECT_EQ(told.seen.isEmpty(), document.content() == before) << row.name;
    }
}

// A module made smaller after its hotspots were drawn: the file keeps each one's part inside
// the picture and leaves out one wholly outside, so that the file opens again; the
// document itself keeps them as drawn.
TEST(CarouselDocument, FilesKeepOnlyTheHotspotsPartInsideThePicture)
{
    const struct {
        const char* name;
        const char* width;
        const char* height;
        std::vector<Hotspot> saved;
        bool outside;
    } table[] = {
        {"all inside", "1000", "300", {{0, 0, 1000, 300, "a", ""}, {900, 200, 100, 100, "b", ""}}, false},
        {"narrower", "950", "300", {{0, 0, 950, 300, "a", ""}, {900, 200, 50, 100, "b", ""}}, true},
        {"wholly outside is left out", "900", "250", {{0, 0, 900, 250, "a", ""}}, true},
        {"no width", "", "300", {}, true},
    };
    for (const auto& row : table) {
        CarouselDocument document;
        document.setText(&CarouselSettings::moduleWidth, QString::fromUtf8(row.width));
        document.setText(&CarouselSettings::moduleHeight, QString::fromUtf8(row.height));
        const QVector<Spot> drawn{{0, 0, 1000, 300, QStringLiteral("a"), QString()},
                                  {900, 200, 100, 100, QStringLiteral("b"), QString()}};
        document.setHotspots(0, drawn);
        EXPECT_EQ(document.hotspotsOutsidePicture(), row.outside) << row.name;
        const SavedSettings saved = document.savedSettings();
        EXPECT_EQ(saved.carousel.groups[0].hotspots, row.saved) << row.name;
        EXPECT_EQ(document.group(0).hotspots, drawn) << row.name;
        const SettingsFileReading again = readSettingsJson(settingsJson(saved));
        ASSERT_TRUE(again.settings) << row.name;
        EXPECT_EQ(*again.settings, saved) << row.name;
    }
}

TEST(CarouselDocument, ValidatesWhatItHoldsByTheSettingsRules)
{
    CarouselDocument document;
    EXPECT_TRUE(document.validate(SettingsUse::Generate).empty());
    document.setAddress(0, Address::Picture, QString());
    document.setText(&CarouselSettings::moduleWidth, QStringLiteral("990"));
    std::vector<SettingsProblem::Kind> kinds;
    for (const SettingsProblem& problem : document.validate(SettingsUse::Generate))
        kinds.push_back(problem.kind);
    EXPECT_EQ(kinds, (std::vector{SettingsProblem::Kind::FirstPictureMissing, SettingsProblem::Kind::ModuleTooSmall}));
    document.setText(&CarouselSettings::cutBelow, QStringLiteral("1a"));
    const std::vector<SettingsProblem> shown = document.validate(SettingsUse::Show);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "消除下方");
}

}  // namespace
}  // namespace zova
