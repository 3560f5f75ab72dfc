// The recovery file in the window: kept while the settings change, gone at the normal close,
// and a file that holds nothing the window can show is dropped without a question.
#include "support/box_script.h"

#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/recovery_file.h"
#include "generator/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zova {
namespace {

// Each test builds a real MainWindow with a RecoveryFile on it and judges the result by the file
// on disk and by what the window's controls show. All of them use the one path from
// recoveryFilePath(), so the fixture clears it around each test. The restore tests go in a fixed
// order: write the file, build the window and its RecoveryFile, set up the BoxScript, then call
// offerRestore(). Where a change has to reach the disk, the test polls the file instead of reading
// it once.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a polling condition simply fails to match
    // and tries again.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it. The QFile closes on
// return, so the bytes are written out before the window reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class RecoveryFileTest : public ::testing::Test {
protected:
    // Clears what an interrupted earlier run may have left; remove() on a missing file just
    // returns false.
    void SetUp() override { QFile::remove(recoveryFilePath()); }
    void TearDown() override { QFile::remove(recoveryFilePath()); }
};

TEST_F(RecoveryFileTest, KeepsTheChangedSettingsAndGoesAtTheNormalClose)
{
    auto window = std::make_unique<MainWindow>();
    new RecoveryFile(*window);
    window->findChild<QLineEdit*>(QStringLiteral("编辑框_海报宽度"))->setText(QStringLiteral("1555"));
    window->groupList().addGroup();
    window->groupList().row(1).linkBox->setText(QStringLiteral("https://shop.example.com/second"));
    // qWaitFor keeps the event loop running while it waits. Both texts must be in the same
    // reading, since a file kept between the two changes could hold the width alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray kept = contentOf(recoveryFilePath());
            return kept.contains("\"1555\"") && kept.contains("https://shop.example.com/second");
        },
        10000));
    // The file must be gone as soon as the window is destroyed; there is no wait here.
    window.reset();
    EXPECT_FALSE(QFile::exists(recoveryFilePath()));
}

TEST_F(RecoveryFileTest, AFileWithNothingToRestoreIsDroppedWithoutAQuestion)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", "{\"moduleWidth\": "},
        {"letters in the width", "{\"formatVersion\": 1, \"moduleWidth\": \"wide\"}"},
        {"an unknown version", "{\"formatVersion\": 7}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(recoveryFilePath(), c.bytes);
        // A new window for each case, so that the 1920 checked below is the start value and not
        // left from the case before.
        MainWindow window;
        auto* recovery = new RecoveryFile(window);
        // The script has no answers: a box that opened would show up in `seen`.
        testing::BoxScript boxes;
        recovery->offerRestore();
        EXPECT_TRUE(boxes.seen.empty());
        EXPECT_FALSE(QFile::exists(recoveryFilePath()));
        EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("编辑框_海报宽度"))->text(), QStringLiteral("1920"));
    }
}

TEST_F(RecoveryFileTest, OkRestoresTheKeptSettingsAndCancelDropsThem)
{
    const QByteArray kept = "{\"formatVersion\": 1, \"moduleWidth\": \"1444\", \"verticalSliding\": true}";
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // Written again for each pass, because the pass before has restored or dropped it.
        writeFile(recoveryFilePath(), kept);
        MainWindow window;
        auto* recovery = new RecoveryFile(window);
        // The answer has to be ready before offerRestore() opens the question.
        testing::BoxScript boxes({ok ? testing::Answer::Ok : testing::Answer::Cancel});
        recovery->offerRestore();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8(kRestoreQuestion));
        EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("编辑框_海报宽度"))->text(),
                  ok ? QStringLiteral("1444") : QStringLiteral("1920"));
        // The kept file says true and the start value is false, so the setting equals `ok` in both
        // passes.
        EXPECT_EQ(window.readCarouselSettings().verticalSliding, ok);
        // OK: the file holds what the window shows now; Cancel: nothing is left.
        EXPECT_EQ(QFile::exists(recoveryFilePath()), ok);
        if (ok) {
            EXPECT_TRUE(contentOf(recoveryFilePath()).contains("\"1444\""));
        }
    }
}

// The hotspots are kept too: restored with their groups, and a group moved afterwards is
// kept with its hotspots at its new place.
TEST_F(RecoveryFileTest, KeepsAndRestoresEachGroupsHotspots)
{
    // Only the first group has a hotspot, and it lies inside the module: 10 + 30 = 40 of 1000
    // across, 20 + 40 = 60 of 300 down.
    const QByteArray kept =
        R"({"formatVersion": 1, "moduleWidth": "1000", "moduleHeight": "300", "groups": [)"
        R"({"pictureAddress": "a.jpg", "hotspots": [{"x": 10, "y": 20, "width": 30, "height": 40,)"
        R"( "linkAddress": "https://shop.example/热", "title": "新品"}]}, {"pictureAddress": "b.jpg"}]})";
    writeFile(recoveryFilePath(), kept);
    MainWindow window;
    auto* recovery = new RecoveryFile(window);
    testing::BoxScript boxes({testing::Answer::Ok});
    recovery->offerRestore();
    ASSERT_EQ(boxes.seen.size(), 1u);
    // The expected settings come from reading the same JSON directly, so the whole record is
    // compared, hotspots included.
    const SettingsFileReading reading = readSettingsJson(kept.toStdString());
    ASSERT_TRUE(reading.settings);
    EXPECT_EQ(window.readSavedSettings(), *reading.settings);

    window.groupList().moveGroup(0, 1);
    // The file may already exist with the old order, so the wait looks for b.jpg in first place:
    // a, b becomes b, a.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const SettingsFileReading now = readSettingsJson(contentOf(recoveryFilePath()).toStdString());
            return now.settings && now.settings->carousel.groups.size() == 2 &&
                   now.settings->carousel.groups[0].pictureAddress == Text("b.jpg");
        },
        10000));
    const SettingsFileReading now = readSettingsJson(contentOf(recoveryFilePath()).toStdString());
    EXPECT_TRUE(now.settings->carousel.groups[0].hotspots.empty());
    // Compares the whole group, so the hotspot must have moved along with a.jpg.
    EXPECT_EQ(now.settings->carousel.groups[1], reading.settings->carousel.groups[0]);
}

}  // namespace
}  // namespace zova
