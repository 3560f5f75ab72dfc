// The window's settings files: save, open, refuse, the dialogs and shortcuts, dropped files,
// the history; and the saved file through zova-assemble and the Python model gives the
// bytes the window copies.
#include "editor/edit_history.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/settings_file_commands.h"
#include "generator/settings_storage.h"
#include "generator/template_set.h"
#include "shell/generate_command.h"
#include "support/box_script.h"
#include "text/charset.h"
#include "text/qt_text.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxScript;

// Every placeholder, so that every setting shows in the module text.
const char* const kPagePlaceholders =
    " 链接地址1/图片地址1/左箭头/右箭头/[控制柄区域]/[轮播图区域]/模块占位/消除上方/偏移/轮播间隔/海报宽度/"
    "海报高度/控制宽/控制高/默认色/焦点色/距离边缘/缩略宽度/缩总宽/边框色/边框粗细/缩略图偏/zovalunbo/轮播特效/"
    "隐藏箭头/隐藏控制 end\n";
// The order must match the parts array in templateFolder(), which pairs names and templates by
// index.
const char* const kTemplateFiles[] = {"card-page.html", "slide.html", "thumb-page.html", "thumb.html"};

// The two page templates share one list of placeholders and differ in their first word, so the
// module text tells which page was used. The literals are UTF-8 and are converted, because a
// TemplateSet holds text in the local character set.
TemplateSet testTemplates()
{
    return {utf8ToLocal(std::string("card") + kPagePlaceholders), utf8ToLocal("<slide 图片地址 链接地址 海报高度>"),
            utf8ToLocal(std::string("thumb") + kPagePlaceholders), utf8ToLocal("<thumb 图片地址>")};
}

// An unreadable file gives a marker instead of empty bytes, so a missing file cannot pass for an
// empty one in a comparison.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Truncates, so a test can write one name again and again, as the table of bad files does with
// bad.json.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The module id holds the generation time: "zova20261213235959" -> "2026-12-13 23:59:59".
QString generationTime(const QString& module)
{
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("zova(\\d{4})(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)")).match(module);
    if (!id.hasMatch()) return QString();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(id.captured(1), id.captured(2), id.captured(3), id.captured(4), id.captured(5), id.captured(6));
}

QString withoutModuleId(QString module)
{
    return module.replace(QRegularExpression(QStringLiteral("zova\\d{14}")), QStringLiteral("zovaID"));
}

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        publishTemplateSet(std::make_shared<const TemplateSet>(testTemplates()));
        // The history outlives a test, and generate() adds to it.
        QDir(settingsHistoryFolder()).removeRecursively();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The template set belongs to the whole process, so it must not stay behind for the next test.
    void TearDown() override { publishTemplateSet(nullptr); }

    const MainWindow::Controls& c() const { return window.controls(); }
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // A carousel typed into every control. The first picture has no web address, so no
    // size detection goes out.
    void typeCarousel(MainWindow& w)
    {
        const MainWindow::Controls& k = w.controls();
        const std::pair<QLineEdit*, const char*> typed[] = {
            {k.moduleWidth, "1500"},
            {k.moduleHeight, "420"},
            {k.cutAbove, "3"},
            {k.cutBelow, "12"},
            {k.slideInterval, " 5"},
            {k.arrowDistance, "900"},
            {k.leftArrowImage, "//img.example/左.png"},
            {k.rightArrowImage, "//img.example/右.png"},
            {k.defaultColour, "#123456"},
            {k.focusColour, "€红 "},
            {k.cardWidth, "24"},
            {k.cardHeight, "6"},
            {k.thumbWidth, "120"},
            {k.borderThickness, "2"},
            {k.borderColour, "#ABCDEF"},
        };
        for (const auto& [box, text] : typed) {
            box->clear();
            const QString value = QString::fromUtf8(text);
            // The test library types ASCII keys only.
            if (QByteArray(text) == value.toLatin1())
                QTest::keyClicks(box, value);
            else
                box->setText(value);
        }
        QTest::mouseClick(k.verticalSliding, Qt::LeftButton);
        QTest::mouseClick(k.hideArrows, Qt::LeftButton);
        QTest::mouseClick(k.openLinksInNewWindow, Qt::LeftButton);
        w.tabs()->setCurrentIndex(1);
        ImageGroupList& groups = w.groupList();
        groups.row(0).pictureBox->setText(QStringLiteral("img.example/一.jpg"));
        groups.row(0).linkBox->setText(QStringLiteral("http://shop.example/一?a=1&b=2"));
        for (int i = 1; i <= 3; ++i) {
            groups.addGroup();
            groups.row(i).pictureBox->setText(QStringLiteral("img.example/%1.jpg").arg(i + 1));
            groups.row(i).linkBox->setText(i == 2 ? QString() : QStringLiteral("http://shop.example/%1").arg(i + 1));
        }
    }

    // Generates and copies, going on past the question about characters the module cannot
    // carry when `question` names boxes; returns the clipboard's text.
    QString generate(MainWindow& w, const QStringList& question = {})
    {
        // A known text on the clipboard, so that a command that copies nothing does not hand back
        // the module of an earlier call.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Two answers cover the longer way, the question and then the closing message; without a
        // question the second one is left over.
        BoxScript script({Answer::Ok, Answer::Ok});
        generateAndCopy(w);
        // One box is the closing message alone; two are the question followed by it.
        EXPECT_EQ(script.seen.size(), question.isEmpty() ? 1u : 2u);
        if (!question.isEmpty() && !script.seen.empty()) {
            for (const QString& caption : question)
                EXPECT_TRUE(script.seen.front().text.contains(caption + QStringLiteral("：")))
                    << caption.toStdString() << " in " << script.seen.front().text.toStdString();
        }
        return QGuiApplication::clipboard()->text();
    }

    // The test templates as UTF-8 files, for the command-line assembler and the model.
    QString templateFolder() const
    {
        // Called for its side effect too: the files are written anew on each call, inside the
        // temporary folder.
        const QString dir = folder.filePath(QStringLiteral("templates"));
        QDir().mkpath(dir);
        const TemplateSet set = testTemplates();
        // Same order as kTemplateFiles: card page, slide, thumbnail page, thumbnail.
        const Text* parts[] = {&set.cardPageTemplate, &set.slideFragment, &set.thumbPageTemplate, &set.thumbFragment};
        for (int i = 0; i < 4; ++i) {
            QFile file(dir + QLatin1Char('/') + QString::fromLatin1(kTemplateFiles[i]));
            // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a
            // value.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromStdString(localToUtf8(*parts[i])));
        }
        return dir;
    }

    // Declared before the window, so the folder is removed after the window has gone.
    QTemporaryDir folder;
    MainWindow window;
};

TEST_F(SettingsWindowTest, SaveClearOpenGivesTheSameModule)
{
    typeCarousel(window);
    const SavedSettings typed = window.readSavedSettings();
    const QString before = generate(window);
    ASSERT_FALSE(generationTime(before).isEmpty()) << before.toStdString();

    {
        BoxScript silent;
        ASSERT_TRUE(saveSettingsFile(window, path("轮播.json")));
        EXPECT_TRUE(silent.seen.empty());
    }
    // Cleared and changed: fewer groups, the other tab, the other direction.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_清空代码")), Qt::LeftButton);
    // Two of the three added groups go, so opening the file has to add rows and not just fill
    // those present.
    window.groupList().deleteGroup();
    window.groupList().deleteGroup();
    c().moduleWidth->setText(QStringLiteral("1920"));
    QTest::mouseClick(c().horizontalSliding, Qt::LeftButton);
    window.tabs()->setCurrentIndex(0);
    // Guards the test itself: if the window still held the typed values, the comparison after
    // opening would prove nothing.
    ASSERT_NE(window.readSavedSettings(), typed);

    ASSERT_TRUE(openSettingsFile(window, path("轮播.json")));
    EXPECT_EQ(window.readSavedSettings(), typed);
    EXPECT_EQ(window.groupList().addedGroupCount(), 3);
    EXPECT_EQ(window.tabs()->currentIndex(), 1);
    EXPECT_TRUE(c().verticalSliding->isChecked());
    EXPECT_FALSE(c().horizontalSliding->isChecked());
    // The box is checked at the start and typeCarousel clicked it off, so the file must carry a
    // false and not fall back to the start value.
    EXPECT_FALSE(c().openLinksInNewWindow->isChecked());
    EXPECT_EQ(c().focusColour->text(), QStringLiteral("€红 "));
    // Compared without the module ids, since the two generations can fall in different seconds.
    EXPECT_EQ(withoutModuleId(generate(window)), withoutModuleId(before));

    // A window that never saw the carousel shows it the same way.
    MainWindow fresh;
    ASSERT_TRUE(openSettingsFile(fresh, path("轮播.json")));
    EXPECT_EQ(fresh.readSavedSettings(), typed);
    EXPECT_EQ(withoutModuleId(generate(fresh)), withoutModuleId(before));
}

// The fade effect goes through a file and back; a file from before it (no key) slides.
TEST_F(SettingsWindowTest, FadeEffectGoesThroughTheFile)
{
    QTest::mouseClick(c().fadeEffect, Qt::LeftButton);
    {
        BoxScript silent;
        ASSERT_TRUE(saveSettingsFile(window, path("fade.json")));
    }
    // Another effect is chosen before opening, so that fadeEffect has to come back from the file.
    QTest::mouseClick(c().verticalSliding, Qt::LeftButton);
    ASSERT_TRUE(openSettingsFile(window, path("fade.json")));
    EXPECT_TRUE(c().fadeEffect->isChecked());
    EXPECT_FALSE(c().verticalSliding->isChecked());
    EXPECT_FALSE(c().horizontalSliding->isChecked());
    EXPECT_TRUE(window.readCarouselSettings().fadeEffect);

    QFile older(path("older.json"));
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    // Opened while the window still shows the fade effect: a missing key must set the effect back
    // to its default, not leave it as it was.
    older.write(R"({"formatVersion": 1, "verticalSliding": true})");
    older.close();
    ASSERT_TRUE(openSettingsFile(window, path("older.json")));
    EXPECT_FALSE(c().fadeEffect->isChecked());
    EXPECT_TRUE(c().verticalSliding->isChecked());
    EXPECT_FALSE(window.readCarouselSettings().fadeEffect);
}

// The window's file given to zova-assemble and to the independent model, with the same
// templates and time, yields the bytes on the clipboard (as GBK, as the program hands it on).
TEST_F(SettingsWindowTest, SavedFileThroughTheAssemblerEqualsTheClipboard)
{
    const QString templates = templateFolder();
    for (int style = 0; style < 2; ++style) {
        typeCarousel(window);
        window.tabs()->setCurrentIndex(style);
        const QString file = path(style == 0 ? "cards.json" : "thumbs.json");
        ASSERT_TRUE(saveSettingsFile(window, file));
        const QString copied = generate(window);
        const QString time = generationTime(copied);
        ASSERT_FALSE(time.isEmpty());
        const QByteArray expected = QByteArray::fromStdString(fromQString(copied).bytes());

        QProcess assembler;
        assembler.start(QStringLiteral(ZOVA_ASSEMBLE_PATH),
                        {QStringLiteral("--settings"), file, QStringLiteral("--templates"), templates,
                         QStringLiteral("--time"), time});
        ASSERT_TRUE(assembler.waitForFinished(60000));
        EXPECT_EQ(assembler.exitCode(), 0) << assembler.readAllStandardError().toStdString();
        EXPECT_TRUE(assembler.readAllStandardError().isEmpty());
        EXPECT_EQ(assembler.readAllStandardOutput(), expected) << style;

        QProcess model;
        model.start(QStringLiteral(ZOVA_PYTHON), {QStringLiteral(ZOVA_MODEL_SCRIPT), file, templates, time});
        ASSERT_TRUE(model.waitForFinished(60000));
        EXPECT_EQ(model.exitCode(), 0) << model.readAllStandardError().toStdString();
        EXPECT_EQ(model.readAllStandardOutput(), expected) << style;
        // Unchanged typing gives a second carousel of the same kind.
        while (window.groupList().addedGroupCount() > 0)
            window.groupList().deleteGroup();
    }
}

// Files written by hand for zova-assemble open in the window, and the window then copies
// what the assembler writes.
TEST_F(SettingsWindowTest, HandWrittenFilesOpenAsTheAssemblerReadsThem)
{
    const QString templates = templateFolder();
    typeCarousel(window);
    // Texts a box shows in its own way: line breaks, a tab, a control character,
    // characters GBK lacks, a long address.
    const QString awkward = path("awkward.json");
    writeBytes(awkward, QStringLiteral("{\"slideInterval\": \"4\\n5\", \"focusColour\": \"#FFF\\t\\r\\n\", "
                                       "\"borderColour\": \"红\\u0001蓝\", \"cardWidth\": \"😀€\", "
                                       "\"groups\": [{\"linkAddress\": \"http://shop.example/%1\"}, {}]}")
                            .arg(QString(20000, QLatin1Char('x')))
                            .toUtf8());
    for (const QString& name : {QStringLiteral("settings-full.json"), QStringLiteral("settings-cards.json"), awkward,
                                QStringLiteral("settings-empty.json")}) {
        const QString file = QFileInfo(name).isAbsolute() ? name : QStringLiteral(ZOVA_FIXTURES "/") + name;
        ASSERT_TRUE(openSettingsFile(window, file)) << name.toStdString();
        // The control characters that reach the boxes are asked about first (the settings
        // record keeps GBK texts: the others were lost in reading); going on copies them
        // as the assembler writes them.
        const QString copied =
            generate(window, file == awkward ? QStringList{QStringLiteral("轮播间隔"), QStringLiteral("焦点色")}
                                             : QStringList{});
        QProcess assembler;
        assembler.start(QStringLiteral(ZOVA_ASSEMBLE_PATH),
                        {QStringLiteral("--settings"), file, QStringLiteral("--templates"), templates,
                         QStringLiteral("--time"), generationTime(copied)});
        ASSERT_TRUE(assembler.waitForFinished(60000));
        EXPECT_EQ(assembler.readAllStandardOutput(), QByteArray::fromStdString(fromQString(copied).bytes()))
            << name.toStdString();
    }
    // The last one holds nothing: the window shows its start values.
    EXPECT_EQ(window.readSavedSettings(), SavedSettings{});
    EXPECT_EQ(window.tabs()->currentIndex(), 0);
    EXPECT_TRUE(c().horizontalSliding->isChecked());

    // As many rows as the file has, up to the window's 200 added groups.
    QString full = QStringLiteral("{\"groups\": [{}");
    for (int i = 1; i <= ImageGroupList::kMaximumAddedGroups; ++i)
        full += QStringLiteral(", {\"pictureAddress\": \"p%1\"}").arg(i);
    writeBytes(path("201.json"), (full + QStringLiteral("]}")).toUtf8());
    ASSERT_TRUE(openSettingsFile(window, path("201.json")));
    ASSERT_EQ(window.groupList().addedGroupCount(), ImageGroupList::kMaximumAddedGroups);
    EXPECT_EQ(window.groupList().row(200).pictureBox->text(), QStringLiteral("p200"));

    ASSERT_TRUE(openSettingsFile(window, QStringLiteral(ZOVA_FIXTURES "/settings-full.json")));
    EXPECT_EQ(c().moduleWidth->text(), QStringLiteral("1921"));
    EXPECT_EQ(c().moduleHeight->text(), QStringLiteral("500"));
    EXPECT_EQ(c().borderColour->text(), QStringLiteral("红色"));
    EXPECT_EQ(window.tabs()->currentIndex(), 1);
    EXPECT_TRUE(c().verticalSliding->isChecked());
    EXPECT_FALSE(c().horizontalSliding->isChecked());
    EXPECT_TRUE(c().hideArrows->isChecked());
    ASSERT_EQ(window.groupList().addedGroupCount(), 2);
    EXPECT_EQ(window.groupList().row(2).pictureBox->text(), QStringLiteral("p3.jpg"));
    EXPECT_EQ(window.groupList().row(2).linkBox->text(), QString());
}

// Addresses with a line break or a tab are kept as the file has them, in every group: the
// window copies what the assembler writes, saving again keeps them, and undo and redo of
// the opening bring them back whole. (Only what the designer pastes or drops into an
// address box is split into groups.) A NUL, after which no text keeps anything, is refused
// by both in the same words, naming the box.
TEST_F(SettingsWindowTest, AddressesWithBreaksTabsAndNulsAreKeptOrRefusedAsTheAssemblerDoes)
{
    const QString templates = templateFolder();
    const struct {
        const char* name;
        const char* json;
        QStringList asked;    // the boxes the question before generating names
        const char* refusal;  // the reason both give for refusing the file; null: opened
    } table[] = {
        {"line break in the only link",
         R"({"groups": [{"linkAddress": "http://shop.example/a\nkept"}]})",
         {"第1组链接地址"},
         nullptr},
        {"breaks in a later group",
         R"({"groups": [{"pictureAddress": "a.jpg"}, {"pictureAddress": "b.jpg\r\nc.jpg", "linkAddress": "x\ny"},)"
         R"( {"linkAddress": "last"}]})",
         {"第2组图片地址", "第2组链接地址"},
         nullptr},
        {"tabs",
         R"({"groups": [{"pictureAddress": "p\tq.jpg", "linkAddress": "\tl"}, {"pictureAddress": "z"}]})",
         {"第1组图片地址", "第1组链接地址"},
         nullptr},
        {"NUL in a later link",
         R"({"groups": [{"pictureAddress": "a.jpg"}, {"linkAddress": "l\u0000m"}]})",
         {},
         "“第2组链接地址”中有空字符"},
        {"NUL in a box of the window", R"({"focusColour": "#FFF\u0000#000"})", {}, "“焦点色”中有空字符"},
    };
    for (const auto& row : table) {
        const QString file = path("addresses.json");
        writeBytes(file, QByteArray(row.json));
        const SettingsFileReading reading = readSettingsJson(row.json);
        const SavedSettings before = window.readSavedSettings();
        QProcess assembler;
        auto assemble = [&](const QString& time) {
            assembler.start(QStringLiteral(ZOVA_ASSEMBLE_PATH),
                            {QStringLiteral("--settings"), file, QStringLiteral("--templates"), templates,
                             QStringLiteral("--time"), time});
            return assembler.waitForFinished(60000);
        };

        if (row.refusal != nullptr) {
            BoxScript script({Answer::Ok});
            EXPECT_FALSE(openSettingsFile(window, file)) << row.name;
            ASSERT_EQ(script.seen.size(), 1u) << row.name;
            const QString reason = script.seen[0].text.section(QLatin1Char('\n'), 1);
            EXPECT_TRUE(reason.startsWith(QString::fromUtf8(row.refusal))) << reason.toStdString();
            EXPECT_EQ(window.readSavedSettings(), before) << row.name;
            ASSERT_TRUE(assemble(QStringLiteral("2014-11-27 09:05:03")));
            EXPECT_EQ(assembler.exitCode(), 2) << row.name;
            EXPECT_TRUE(assembler.readAllStandardOutput().isEmpty()) << row.name;
            EXPECT_TRUE(QString::fromUtf8(assembler.readAllStandardError()).contains(reason)) << row.name;
            continue;
        }

        ASSERT_TRUE(reading.settings) << row.name;
        ASSERT_TRUE(openSettingsFile(window, file)) << row.name;
        EXPECT_EQ(window.readSavedSettings(), *reading.settings) << row.name;
        EXPECT_EQ(window.groupList().groupCount(), static_cast<int>(reading.settings->carousel.groups.size()))
            << row.name;

        const QString copied = generate(window, row.asked);
        ASSERT_TRUE(assemble(generationTime(copied)));
        EXPECT_EQ(assembler.exitCode(), 0) << row.name;
        EXPECT_EQ(assembler.readAllStandardOutput(), QByteArray::fromStdString(fromQString(copied).bytes()))
            << row.name;

        {
            BoxScript script({Answer::Ok});
            ASSERT_TRUE(saveSettingsFile(window, path("again.json"))) << row.name;
        }
        const SettingsFileReading again = readSettingsJson(bytesOf(path("again.json")).toStdString());
        ASSERT_TRUE(again.settings) << row.name;
        EXPECT_EQ(again.settings->carousel.groups, reading.settings->carousel.groups) << row.name;

        window.editHistory().undo();
        EXPECT_EQ(window.readSavedSettings(), before) << row.name;
        window.editHistory().redo();
        EXPECT_EQ(window.readSavedSettings(), *reading.settings) << row.name;
    }
}

// A misspelt key is not silently lost: the file opens and the designer is told which keys
// were skipped.
TEST_F(SettingsWindowTest, UnknownKeysAreNamedAfterOpening)
{
    // Two unknown keys at different depths: the message gives the one inside a group with its
    // path, groups[0].picture, and the other as a bare name.
    writeBytes(path("typo.json"), R"({"moduleWidht": "1500", "cutAbove": "7", "groups": [{"picture": "a.jpg"}]})");
    BoxScript script({Answer::Ok});
    ASSERT_TRUE(openSettingsFile(window, path("typo.json")));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_TRUE(script.seen[0].text.endsWith(QStringLiteral("：\ngroups[0].picture、moduleWidht")))
        << script.seen[0].text.toStdString();
    // The known key took effect although its neighbours were skipped, while the width keeps its
    // start value 1920.
    EXPECT_EQ(c().cutAbove->text(), QStringLiteral("7"));
    EXPECT_EQ(c().moduleWidth->text(), QStringLiteral("1920"));
}

TEST_F(SettingsWindowTest, BadFilesLeaveTheWindowAsItWas)
{
    QString groups202 = QStringLiteral("{\"groups\": [{}");
    for (int i = 1; i < 202; ++i)
        groups202 += QStringLiteral(", {\"pictureAddress\": \"p%1\"}").arg(i);
    groups202 += QStringLiteral("]}");
    QString lateFault = QStringLiteral("{\"moduleWidth\": \"999\", \"groups\": [{}");
    for (int i = 1; i < 150; ++i)
        lateFault += QStringLiteral(", {\"pictureAddress\": \"p%1\"}").arg(i);
    lateFault += QStringLiteral(", {\"linkAddress\": false}]}");
    const struct {
        const char* name;
        QString json;  // "" for the file given by `file`
        const char* file;
        QString shown;
    } table[] = {
        {"cut short", "{\"moduleWidth\": \"1920\",\n", nullptr, "第2行第1列"},
        {"not an object", "[\"1920\"]", nullptr, "JSON 对象"},
        {"number for text", "{\"moduleWidth\": 1920}", nullptr, "“moduleWidth”必须是文本"},
        {"text for a box", "{\"hideArrows\": \"yes\"}", nullptr, "“hideArrows”必须是true 或 false"},
        {"style", "{\"navigationStyle\": \"cards\"}", nullptr, "\"ControlCard\" 或 \"Thumbnail\""},
        {"late fault", lateFault, nullptr, "“groups[150].linkAddress”必须是文本"},
        {"unknown version", "{\"formatVersion\": 2, \"moduleWidth\": \"1\"}", nullptr, "格式版本是 2"},
        {"202 groups", groups202, nullptr, "文件中有202组图片，最多只能添加200组！"},
        {"no groups", "{\"groups\": []}", nullptr, "至少要有一组"},
        {"width with a unit", "{\"moduleWidth\": \"1920px\"}", nullptr, "“模块宽度”只能填写数字"},
        {"five-digit cut", "{\"cutBelow\": \"12345\"}", nullptr, "“消除下方”最多只能填写4个字符"},
        {"missing file", "", "absent.json", "文件或文件夹不存在"},
        {"a folder", "", ".", "这是一个文件夹"},
        {"a pipe no one writes to", "", "pipe", "这不是普通文件"},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    typeCarousel(window);
    const SavedSettings typed = window.readSavedSettings();
    for (const auto& row : table) {
        QString file = row.file != nullptr ? path(row.file) : path("bad.json");
        if (row.file == nullptr) writeBytes(file, row.json.toUtf8());
        BoxScript script({Answer::Ok});
        EXPECT_FALSE(openSettingsFile(window, file)) << row.name;
        ASSERT_EQ(script.seen.size(), 1u) << row.name;
        EXPECT_TRUE(script.seen[0].text.contains(row.shown)) << row.name << ": " << script.seen[0].text.toStdString();
        EXPECT_TRUE(script.seen[0].text.startsWith(QStringLiteral("无法打开设置文件"))) << row.name;
        EXPECT_EQ(window.readSavedSettings(), typed) << row.name;
        EXPECT_EQ(window.tabs()->currentIndex(), 1) << row.name;
        EXPECT_TRUE(c().verticalSliding->isChecked() && !c().horizontalSliding->isChecked()) << row.name;
    }
}

// Saving fails in ways that stop even the superuser: the old file stays as it was, the
// message says why, and no half-written file is left.
TEST_F(SettingsWindowTest, FailedSaveKeepsTheOldFile)
{
    const QString file = path("old.json");
    ASSERT_TRUE(saveSettingsFile(window, file));
    const QByteArray old = bytesOf(file);
    // The window now differs from old.json, so a save that went through would change the bytes
    // compared at the end.
    typeCarousel(window);

    // A regular file where the path needs a folder stops every user, whatever the permissions are.
    writeBytes(path("plain"), "a file, not a folder");
    {
        BoxScript script({Answer::Ok});
        EXPECT_FALSE(saveSettingsFile(window, path("plain/new.json")));
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].text.startsWith(QStringLiteral("保存设置失败")));
        EXPECT_TRUE(script.seen[0].text.contains(QStringLiteral("路径中有一级不是文件夹")));
    }
    {
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored, the write fails with an error that the program can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Lowers the soft limit alone; the hard limit stays, so the old value can be set again. 64
        // bytes are too few for the settings file.
        small.rlim_cur = 64;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        BoxScript script({Answer::Ok});
        // The result is kept and checked later: the limit and the signal handler are put back
        // first, because they hold for the whole process and a failed check could leave the block
        // early.
        const bool savedOk = saveSettingsFile(window, file);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(savedOk);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].text.contains(QStringLiteral("文件超出了允许的大小")));
        EXPECT_TRUE(script.seen[0].text.contains(QStringLiteral("已有的文件保持原样")));
    }
    EXPECT_EQ(bytesOf(file), old);
    // Hidden files are counted too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "only old.json and plain";
}

}  // namespace
}  // namespace zova
