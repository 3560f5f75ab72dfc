// The settings file commands as the designer reaches them: buttons and shortcuts with their
// dialogs, files dropped on the window, the history of generated carousels.
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/settings_file_commands.h"
#include "generator/settings_storage.h"
#include "generator/template_set.h"
#include "shell/generate_command.h"
#include "support/box_script.h"
#include "text/charset.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxScript;

// Answers the next settings file dialog with a file (or cancels it when the file is empty)
// and records how it opened.
class FileDialogScript : public QObject {
public:
    explicit FileDialogScript(QString answer) : answer_(std::move(answer))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) return;
            if (!seen) {
                seen = true;
                acceptSave = dialog->acceptMode() == QFileDialog::AcceptSave;
                folder = dialog->directory().absolutePath();
                suggested = dialog->selectedFiles().value(0);
                for (const QUrl& url : dialog->sidebarUrls())
                    sidebar.append(url.toLocalFile());
            }
            if (answer_.isEmpty()) {
                timer_.stop();
                dialog->reject();
                return;
            }
            // The dialog's file list fills on a thread of its own, and until it has, the
            // name box can still be changed behind the selection: accept only once the
            // dialog reports the answer as its selection, as the designer would see it.
            dialog->selectFile(answer_);
            if (QFileInfo(dialog->selectedFiles().value(0)).absoluteFilePath() != QFileInfo(answer_).absoluteFilePath())
                return;
            timer_.stop();
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        });
        timer_.start(10);
    }
    bool seen = false;
    bool acceptSave = false;
    QString folder;
    QString suggested;
    QStringList sidebar;

private:
    QString answer_;
    QTimer timer_;
};

// Every test gets its own window and temporary folder, but the settings file and the history
// folder lie outside that folder and outlive a test, so SetUp clears them.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The window member is already built when SetUp runs, so these removals affect what is
        // read from disk from here on, not what its constructor has read.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                      QStringLiteral("/zovazedador.ini"));
        QDir(settingsHistoryFolder()).removeRecursively();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    const MainWindow::Controls& c() const { return window.controls(); }
    // The names are UTF-8 literals, some of them Chinese, so they are decoded explicitly.
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }

    // Presses the key combination on the active window, as the designer would.
    void press(Qt::Key key)
    {
        window.activateWindow();
        // Shortcuts belong to the active window; a key sent before the activation has taken effect
        // could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // Sent to the QWindow and not to a widget, so that Qt looks up the matching shortcut
        // itself.
        QTest::keyClick(window.windowHandle(), key, Qt::ControlModifier);
    }

    // Declared before the window and so destroyed after it: the folder is there for as long as the
    // window lives.
    QTemporaryDir folder;
    MainWindow window;
};

TEST_F(SettingsDialogTest, ButtonsSitRightOfTheModuleSize)
{
    const QPushButton* open = window.findChild<QPushButton*>(QStringLiteral("按钮_打开设置"));
    const QPushButton* save = window.findChild<QPushButton*>(QStringLiteral("按钮_保存设置"));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("打开设置"));
    EXPECT_EQ(save->text(), QStringLiteral("保存设置"));
    EXPECT_EQ(open->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(save->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    const QWidget* heightUnit = window.findChild<QWidget*>(QStringLiteral("标签3eee"));
    for (const QPushButton* button : {open, save}) {
        // Positions are relative to the parent, so the comparisons with the window's own measures
        // below hold only for a direct child of the window.
        EXPECT_EQ(button->parentWidget(), &window);
        EXPECT_GT(button->x(), heightUnit->geometry().right());
        // right() is the last column inside the widget, x + width - 1. In a window 800 wide the
        // last usable column is 799, hence the - 1.
        EXPECT_LE(button->geometry().right(), window.width() - 1);
        // On the top row, above the image groups.
        EXPECT_LT(button->geometry().bottom(), window.groupList().viewport()->y());
        EXPECT_TRUE(button->isVisible());
    }
    EXPECT_LT(open->geometry().right(), save->x());
}

// Ctrl+S offers a name with the date and time in the folder used last; Ctrl+O starts in
// the folder of the last save and offers the history folder too.
TEST_F(SettingsDialogTest, ShortcutsOpenTheDialogsInTheLastFolder)
{
    const QString file = path("我的轮播.json");
    c().slideInterval->setText(QStringLiteral("7"));
    FileDialogScript saving(file);
    press(Qt::Key_S);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(file); }, 20000));
    EXPECT_TRUE(saving.acceptSave);
    EXPECT_TRUE(QFileInfo(saving.suggested)
                    .fileName()
                    .contains(QRegularExpression(
                        QStringLiteral("^轮播设置_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.json$"))))
        << saving.suggested.toStdString();

    c().slideInterval->setText(QStringLiteral("9"));
    FileDialogScript opening(file);
    press(Qt::Key_O);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c().slideInterval->text() == QStringLiteral("7"); }, 20000));
    EXPECT_FALSE(opening.acceptSave);
    EXPECT_EQ(opening.folder, QDir(folder.path()).absolutePath());
    EXPECT_TRUE(opening.sidebar.contains(settingsHistoryFolder())) << opening.sidebar.join(' ').toStdString();

    // Saving again over the file asks first; Cancel keeps the file.
    c().slideInterval->setText(QStringLiteral("8"));
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    BoxScript replace({Answer::Cancel});
    FileDialogScript again(file);
    saveSettingsWithDialog(window);
    ASSERT_EQ(replace.seen.size(), 1u);
    EXPECT_TRUE(replace.seen[0].text.contains(QStringLiteral("已经存在")));
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(again.folder, QDir(folder.path()).absolutePath());
}

// A settings file dropped on any control opens, also on an edit box, which would take the
// file's name as text otherwise; dragged text still goes into the boxes.
TEST_F(SettingsDialogTest, DroppedFileOpens)
{
    // This second window serves to write a file whose values differ from those in the window under
    // test.
    MainWindow other;
    other.controls().moduleWidth->setText(QStringLiteral("1234"));
    other.controls().hideArrows->setChecked(true);
    const QString file = path("dropped.json");
    {
        BoxScript silent;
        ASSERT_TRUE(saveSettingsFile(other, file));
    }
    QLineEdit* target = c().slideInterval;
    QMimeData data;
    // The data carries the file both as a URL and as plain text. An edit box left to itself would
    // insert the text, which the check for an unchanged 4 at the end would show.
    data.setUrls({QUrl::fromLocalFile(file)});
    data.setText(file);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and through the event filters, so no real drag with the mouse is
    // needed.
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Waits because the file need not be open yet when the drop event returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c().moduleWidth->text() == QStringLiteral("1234"); }, 10000));
    EXPECT_TRUE(c().hideArrows->isChecked());
    EXPECT_EQ(target->text(), QStringLiteral("4"));

    QMimeData text;
    text.setText(QStringLiteral("12"));
    // Emptied first, so that the dropped text is all the box holds and the result is exactly 12,
    // not 12 next to the old 4.
    target->clear();
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &textEnter);
    QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &textDrop);
    EXPECT_EQ(target->text(), QStringLiteral("12"));
}

// Each carousel copied goes into the history; a stopped command adds nothing.
TEST_F(SettingsDialogTest, GeneratedCarouselsGoIntoTheHistory)
{
    publishTemplateSet(
        std::make_shared<const TemplateSet>(TemplateSet{"card 海报宽度", "slide", "thumb 海报宽度", "thumb"}));
    const std::filesystem::path history = nativePath(settingsHistoryFolder());
    for (int i = 0; i < 3; ++i) {
        c().moduleWidth->setText(QString::number(1500 + i));
        BoxScript script({Answer::Ok});
        generateAndCopy(window);
        ASSERT_EQ(historyFiles(history).size(), static_cast<std::size_t>(i + 1));
        const std::string newest = platform::readWholeFile(historyFiles(history).back(), 1 << 20).bytes;
        const SettingsFileReading reading = readSettingsJson(newest);
        ASSERT_TRUE(reading.settings);
        EXPECT_EQ(*reading.settings, window.readSavedSettings());
    }
    c().moduleWidth->setText(QStringLiteral("990"));
    BoxScript stop({Answer::Ok});
    generateAndCopy(window);
    EXPECT_EQ(historyFiles(history).size(), 3u);
    publishTemplateSet(nullptr);
}

// Runs `handle` on the next popup menu shown (the menu of "最近生成").
class MenuScript : public QObject {
public:
    explicit MenuScript(std::function<void(QMenu&)> handle) : handle_(std::move(handle))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || !menu->isVisible()) return;
            timer_.stop();
            seen = true;
            handle_(*menu);
        });
        timer_.start(10);
    }
    bool seen = false;

private:
    std::function<void(QMenu&)> handle_;
    QTimer timer_;
};

// "最近生成" lists the newest carousels of the history with their time and first picture;
// choosing one opens it.
TEST_F(SettingsDialogTest, RecentCarouselsOpenWithOneClick)
{
    EXPECT_EQ(QFileInfo(settingsHistoryFolder()).fileName(), QStringLiteral("最近生成的轮播"));
    QPushButton* recent = c().recentCarousels;
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), QStringLiteral("最近生成"));
    // In the free space of the top row, between the module size and the settings buttons.
    EXPECT_GT(recent->x(), window.findChild<QWidget*>(QStringLiteral("标签3eee"))->geometry().right());
    EXPECT_LT(recent->geometry().right(), c().openSettings->x());
    EXPECT_LT(recent->geometry().bottom(), window.groupList().viewport()->y());

    QStringList entries;
    auto listEntries = [&entries](QMenu& menu) {
        entries.clear();
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator())
                entries.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
        }
        menu.close();
    };
    {
        MenuScript script(listEntries);
        QTest::mouseClick(recent, Qt::LeftButton);
        ASSERT_TRUE(script.seen);
        EXPECT_EQ(entries.value(0), QStringLiteral("还没有生成过轮播 (off)"));
    }

    publishTemplateSet(
        std::make_shared<const TemplateSet>(TemplateSet{"card 海报宽度", "slide", "thumb 海报宽度", "thumb"}));
    const QStringList firsts{QStringLiteral("https://img.example/a.jpg"), QStringLiteral("https://img.example/b.jpg"),
                             QStringLiteral("https://img.example/c.jpg")};
    for (const QString& first : firsts) {
        window.groupList().row(0).pictureBox->setText(first);
        c().moduleWidth->setText(QStringLiteral("1920"));
        c().moduleHeight->setText(QString::number(300 + static_cast<int>(firsts.indexOf(first))));
        BoxScript script({Answer::Ok});
        generateAndCopy(window);
        ASSERT_EQ(script.seen.size(), 1u);
    }
    publishTemplateSet(nullptr);
    c().moduleHeight->setText(QStringLiteral("999"));

    {
        MenuScript script([&](QMenu& menu) { listEntries(menu); });
        QTest::mouseClick(recent, Qt::LeftButton);
        ASSERT_TRUE(script.seen);
    }
    // Newest first, then the entry of the open dialog.
    ASSERT_EQ(entries.size(), 4);
    const QRegularExpression time(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  "));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(time.match(entries[i]).hasMatch()) << entries[i].toStdString();
        EXPECT_TRUE(entries[i].endsWith(firsts[2 - i])) << entries[i].toStdString();
    }
    EXPECT_EQ(entries[3], QStringLiteral("打开设置……"));

    {
        MenuScript script([](QMenu& menu) {
            QAction* second = menu.actions().value(1);
            menu.close();
            second->trigger();
        });
        QTest::mouseClick(recent, Qt::LeftButton);
        ASSERT_TRUE(script.seen);
    }
    EXPECT_EQ(window.groupList().row(0).pictureBox->text(), firsts[1]);
    EXPECT_EQ(c().moduleHeight->text(), QStringLiteral("301"));
}

// Carousels kept under the folder's earlier name are moved into the new one and listed.
TEST_F(SettingsDialogTest, HistoryOfTheEarlierFolderNameIsKept)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString old = data + QStringLiteral("/history");
    QDir().mkpath(old);
    // The file's content has no time in it, so the generation time checked below has to be read
    // back from this name.
    const QString name = QString::fromStdString(settingsFileName(DateTime{2025, 3, 4, 5, 6, 7}));
    QFile file(old + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"groups": [{"pictureAddress": "https://img.example/old.jpg"}]})");
    file.close();

    // This call also does the move, so the folders are checked after it. SetUp removed the new
    // folder, so a file found there must have come from the old one.
    const QVector<RecentCarousel> recent = recentCarousels(10);
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0].firstPicture, QStringLiteral("https://img.example/old.jpg"));
    EXPECT_EQ(recent[0].generated, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7)));
    EXPECT_TRUE(QFile::exists(settingsHistoryFolder() + QLatin1Char('/') + name));
    EXPECT_FALSE(QFileInfo::exists(old));
}

}  // namespace
}  // namespace zova
