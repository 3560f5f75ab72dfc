// The hotspots of a settings file in the window: what the window copies is what
// zova-assemble writes for the file, saving again keeps them, and every operation on the
// groups (moves, drags, removals, pastes, added and deleted groups, clearing) keeps each
// group's hotspots with its group, undoably.
#include "editor/edit_history.h"
#include "editor/hotspot_templates.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/settings_file_commands.h"
#include "generator/carousel_rules.h"
#include "generator/settings_file.h"
#include "generator/template_set.h"
#include "shell/generate_command.h"
#include "support/box_script.h"
#include "text/charset.h"
#include "text/qt_text.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxScript;
using testing::hotspotTemplates;

const QString kFile = QStringLiteral(ZOVA_FIXTURES "/settings-hotspots.json");
const QString kTemplates = testing::hotspotTemplatesFolder();

std::string fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The module id holds the generation time: "zova20261213235959" -> "2026-12-13 23:59:59".
QString generationTime(const QString& module)
{
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("zova(\\d{4})(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)")).match(module);
    return id.hasMatch() ? QStringLiteral("%1-%2-%3 %4:%5:%6")
                               .arg(id.captured(1), id.captured(2), id.captured(3), id.captured(4), id.captured(5),
                                    id.captured(6))
                         : QString();
}

class WindowHotspotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        publishTemplateSet(std::make_shared<const TemplateSet>(hotspotTemplates()));
        ASSERT_TRUE(currentTemplateSet()->hasFourParts());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const SettingsFileReading reading = readSettingsJson(fileBytes(kFile));
        ASSERT_TRUE(reading.settings);
        fromFile = *reading.settings;
        ASSERT_TRUE(openSettingsFile(window, kFile));
    }
    void TearDown() override { publishTemplateSet(nullptr); }

    ImageGroupList& groups() const { return window.groupList(); }
    const CarouselDocument& document() const { return window.document(); }

    // Generates and copies; returns the clipboard's text.
    QString generate()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        BoxScript script({Answer::Ok});
        generateAndCopy(window);
        EXPECT_EQ(script.seen.size(), 1u);
        return QGuiApplication::clipboard()->text();
    }

    // What zova-assemble writes for `file` at the time of the module `copied`.
    QByteArray assembled(const QString& file, const QString& copied)
    {
        QProcess assembler;
        assembler.start(QStringLiteral(ZOVA_ASSEMBLE_PATH),
                        {QStringLiteral("--settings"), file, QStringLiteral("--templates"), kTemplates,
                         QStringLiteral("--time"), generationTime(copied)});
        EXPECT_TRUE(assembler.waitForFinished(60000));
        EXPECT_EQ(assembler.exitCode(), 0) << assembler.readAllStandardError().toStdString();
        return assembler.readAllStandardOutput();
    }

    // The hotspots each group of the file had, by its picture (the file's are all different).
    QVector<CarouselDocument::Hotspot> fileHotspotsOf(const QString& picture) const
    {
        for (const CarouselDocument::Group& group : CarouselDocument::contentOf(fromFile).groups) {
            if (group.picture == picture) return group.hotspots;
        }
        return {};
    }

    QTemporaryDir folder;
    SavedSettings fromFile;
    MainWindow window;
};

TEST_F(WindowHotspotsTest, OpenedFileCopiesTheAssemblersModuleAndSavesItsHotspotsAgain)
{
    EXPECT_EQ(window.readSavedSettings(), fromFile);
    const QString copied = generate();
    ASSERT_FALSE(generationTime(copied).isEmpty()) << copied.toStdString();
    // The hotspots' links are in the module (the title's quotes escaped, as the assembler does).
    EXPECT_TRUE(copied.contains(QStringLiteral("https://shop.example/新"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("c.html")));
    EXPECT_EQ(assembled(kFile, copied), QByteArray::fromStdString(fromQString(copied).bytes()));

    const QString again = folder.filePath(QStringLiteral("again.json"));
    {
        BoxScript silent;
        ASSERT_TRUE(saveSettingsFile(window, again));
    }
    const SettingsFileReading reading = readSettingsJson(fileBytes(again));
    ASSERT_TRUE(reading.settings);
    EXPECT_EQ(reading.settings->carousel.groups, fromFile.carousel.groups);
    EXPECT_EQ(*reading.settings, fromFile);
}

// Each operation on the groups leaves every group with the hotspots it came with (new groups
// have none), in the document and in the module; undo brings back the state before it and
// redo the one after.
TEST_F(WindowHotspotsTest, EveryGroupOperationKeepsTheHotspotsWithTheirGroup)
{
    auto altKey = [](QLineEdit* box, Qt::Key key) {
        box->setFocus();
        QTest::keyClick(box, key, Qt::AltModifier);
    };
    auto drag = [this](int from, int to) {
        QLabel* label = groups().row(from).pictureLabel;
        const QPoint grip(10, 8);
        QTest::mousePress(label, Qt::LeftButton, {}, grip);
        QTest::mouseRelease(label, Qt::LeftButton, {}, grip + QPoint(0, (to - from) * ImageGroupList::kRowPitch));
    };
    const struct {
        const char* name;
        std::function<void()> change;
        QStringList pictures;  // the groups' pictures after it
        bool byIndex;          // the groups' pictures were replaced: the hotspots stay by row
    } table[] = {
        {"move down", [&] { altKey(groups().row(0).pictureBox, Qt::Key_Down); }, {"b.jpg", "a.jpg", "c.jpg"}, false},
        {"move up", [&] { altKey(groups().row(2).linkBox, Qt::Key_Up); }, {"a.jpg", "c.jpg", "b.jpg"}, false},
        {"drag to the first row", [&] { drag(2, 0); }, {"c.jpg", "a.jpg", "b.jpg"}, false},
        {"drag to the last row", [&] { drag(0, 2); }, {"b.jpg", "c.jpg", "a.jpg"}, false},
        {"remove the first", [&] { altKey(groups().row(0).pictureBox, Qt::Key_Delete); }, {"b.jpg", "c.jpg"}, false},
        {"remove the middle", [&] { altKey(groups().row(1).linkBox, Qt::Key_Delete); }, {"a.jpg", "c.jpg"}, false},
        {"add a group", [&] { groups().addGroup(); }, {"a.jpg", "b.jpg", "c.jpg", ""}, false},
        {"delete the last", [&] { groups().deleteGroup(); }, {"a.jpg", "b.jpg"}, false},
        {"paste of several addresses",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("x.jpg\ny.jpg\nz.jpg"));
             groups().row(1).pictureBox->setFocus();
             QTest::keyClick(groups().row(1).pictureBox, Qt::Key_V, Qt::ControlModifier);
         },
         {"a.jpg", "x.jpg", "y.jpg", "z.jpg"},
         true},
        {"clear",
         [&] { QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_清空代码")), Qt::LeftButton); },
         {"", "", ""},
         true},
    };
    const CarouselDocument::Content opened = document().content();
    for (const auto& row : table) {
        ASSERT_TRUE(openSettingsFile(window, kFile)) << row.name;
        const CarouselDocument::Content before = document().content();
        ASSERT_EQ(before, opened) << row.name;
        row.change();

        ASSERT_EQ(document().groupCount(), row.pictures.size()) << row.name;
        for (int i = 0; i < document().groupCount(); ++i) {
            const CarouselDocument::Group& group = document().group(i);
            EXPECT_EQ(group.picture, row.pictures[i]) << row.name << " group " << i;
            const QVector<CarouselDocument::Hotspot> expected =
                row.byIndex
                    ? (i < opened.groups.size() ? opened.groups[i].hotspots : QVector<CarouselDocument::Hotspot>{})
                    : fileHotspotsOf(group.picture);
            EXPECT_EQ(group.hotspots, expected) << row.name << " group " << i;
            EXPECT_EQ(window.readCarouselSettings().groups[static_cast<std::size_t>(i)].hotspots.size(),
                      static_cast<std::size_t>(expected.size()))
                << row.name << " group " << i;
        }
        const CarouselDocument::Content after = document().content();
        window.editHistory().undo();
        EXPECT_EQ(document().content(), before) << row.name;
        window.editHistory().redo();
        EXPECT_EQ(document().content(), after) << row.name;
    }
}

// A group moved, then the file saved: the module of the saved file is the window's, and the
// moved group's hotspots are in the file at its new place.
TEST_F(WindowHotspotsTest, MovedGroupsHotspotsReachTheSavedFileAndTheModule)
{
    groups().row(0).pictureBox->setFocus();
    QTest::keyClick(groups().row(0).pictureBox, Qt::Key_Down, Qt::AltModifier);
    const QString moved = folder.filePath(QStringLiteral("moved.json"));
    {
        BoxScript silent;
        ASSERT_TRUE(saveSettingsFile(window, moved));
    }
    const SettingsFileReading reading = readSettingsJson(fileBytes(moved));
    ASSERT_TRUE(reading.settings);
    const std::vector<ImageGroup>& saved = reading.settings->carousel.groups;
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], fromFile.carousel.groups[1]);
    EXPECT_EQ(saved[1], fromFile.carousel.groups[0]);
    EXPECT_EQ(saved[2], fromFile.carousel.groups[2]);
    const QString copied = generate();
    EXPECT_EQ(assembled(moved, copied), QByteArray::fromStdString(fromQString(copied).bytes()));
}

// The module made narrower than a hotspot: saving asks first; Cancel writes nothing, OK
// writes the part inside, and that file opens again and assembles to what the window copies.
TEST_F(WindowHotspotsTest, SavingHotspotsOutsideThePictureAsksAndKeepsAFileThatOpens)
{
    window.controls().moduleWidth->setText(QStringLiteral("995"));
    const QString file = folder.filePath(QStringLiteral("narrower.json"));
    {
        BoxScript script({Answer::Cancel});
        EXPECT_FALSE(saveSettingsFile(window, file));
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0].text, QString::fromUtf8(messages::kHotspotsOutsideOnSave));
        EXPECT_FALSE(QFile::exists(file));
    }
    {
        BoxScript script({Answer::Ok});
        ASSERT_TRUE(saveSettingsFile(window, file));
        EXPECT_EQ(script.seen.size(), 1u);
    }
    const SettingsFileReading reading = readSettingsJson(fileBytes(file));
    ASSERT_TRUE(reading.settings);
    const std::vector<Hotspot>& first = reading.settings->carousel.groups[0].hotspots;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].width, 995);
    // The window keeps them as drawn.
    EXPECT_EQ(document().group(0).hotspots[1].width, 1000);
    const QString copied = generate();
    EXPECT_EQ(assembled(file, copied), QByteArray::fromStdString(fromQString(copied).bytes()));
}

}  // namespace
}  // namespace zova
