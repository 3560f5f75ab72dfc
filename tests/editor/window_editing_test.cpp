// What a designer does to the groups and boxes of the window: pasting lists of addresses,
// moving and removing groups, undo and redo over every change, and the question about
// characters the module text cannot carry.
#include "editor/edit_history.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/settings_file_commands.h"
#include "generator/assembly.h"
#include "generator/template_set.h"
#include "shell/generate_command.h"
#include "support/box_script.h"
#include "text/charset.h"
#include "text/qt_text.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace zova {

void PrintTo(const WindowState& state, std::ostream* out)
{
    const CarouselDocument::Content& content = state.content;
    *out << "texts[" << QStringList(content.texts.begin(), content.texts.end()).join(QLatin1Char('|')).toStdString()
         << "] groups[";
    for (const CarouselDocument::Group& group : content.groups)
        *out << group.picture.toStdString() << "," << group.link.toStdString() << ";";
    *out << "] flags[" << content.verticalSliding << content.fadeEffect << content.hideArrows << content.noStyle
         << content.openLinksInNewWindow << "] colours[";
    for (const QColor& colour : state.colours)
        *out << colour.name().toStdString();
    *out << "] style " << static_cast<int>(content.navigationStyle);
}

namespace {

using testing::Answer;
using testing::BoxScript;
using testing::ColourDialogScript;

const QString kCapMessage = QStringLiteral("最多只能添加200组！");

std::shared_ptr<const TemplateSet> knownTemplates()
{
    return std::make_shared<const TemplateSet>(TemplateSet{
        utf8ToLocal("card w=海报宽度 h=海报高度 colour=默认色 first={图片地址1}[链接地址1] |轮播图区域|"),
        utf8ToLocal("<slide {图片地址}[链接地址]>"),
        utf8ToLocal("thumb w=海报宽度 border=边框色 |轮播图区域|控制柄区域"),
        utf8ToLocal("<thumb {图片地址}>"),
    });
}

QStringList addressList(int count, const char* pattern)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QString::fromUtf8(pattern).arg(i));
    return list;
}

class WindowEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { publishTemplateSet(nullptr); }

    ImageGroupList& groups() const { return window.groupList(); }
    const MainWindow::Controls& c() const { return window.controls(); }
    QLineEdit* picture(int index) const { return groups().row(index).pictureBox; }
    QLineEdit* link(int index) const { return groups().row(index).linkBox; }
    QStringList pictures() const
    {
        QStringList list;
        for (int i = 0; i < groups().groupCount(); ++i)
            list.append(picture(i)->text());
        return list;
    }
    QStringList links() const
    {
        QStringList list;
        for (int i = 0; i < groups().groupCount(); ++i)
            list.append(link(i)->text());
        return list;
    }
    // The module text of the window as it is now, at a fixed time.
    std::string moduleText() const
    {
        return assembleModuleText(window.readCarouselSettings(), *knownTemplates(), DateTime{2026, 1, 2, 3, 4, 5})
            .bytes();
    }
    // A key on the focused control (the window when none is), as the designer presses it.
    void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    void undo(QWidget* target) { press(target, Qt::Key_Z, Qt::ControlModifier); }
    void redo(QWidget* target) { press(target, Qt::Key_Y, Qt::ControlModifier); }
    // Puts `text` on the clipboard and pastes it into `box` with Ctrl+V.
    void paste(QLineEdit* box, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        press(box, Qt::Key_V, Qt::ControlModifier);
    }

    MainWindow window;
};

// A list pasted into a picture or link box fills that group and the ones below, adding
// groups as needed, whatever separates the addresses.
TEST_F(WindowEditingTest, PastedListsFillTheFollowingGroups)
{
    const QStringList thirty = addressList(30, "https://img.example/banner%1.jpg");
    const struct {
        const char* name;
        int groupsBefore;
        int box;  // group pasted into
        bool pictureBox;
        QString text;
        int groupsAfter;
        QStringList expected;  // the pasted boxes from `box` on
    } table[] = {
        {"30 lines into the first picture", 1, 0, true, thirty.join(QLatin1Char('\n')) + QLatin1Char('\n'), 30, thirty},
        {"spreadsheet column, CR LF",
         1,
         0,
         true,
         QStringLiteral("a.jpg\r\nb.jpg\r\nc.jpg"),
         3,
         {"a.jpg", "b.jpg", "c.jpg"}},
        {"spreadsheet row, tabs", 2, 1, false, QStringLiteral("l1\tl2\t\tl3"), 4, {"l1", "l2", "l3"}},
        {"blanks between addresses", 3, 1, true, QStringLiteral("  x1  x2\u3000x3\u00A0"), 4, {"x1", "x2", "x3"}},
        {"fits in the rows there", 5, 2, false, QStringLiteral("m1\nm2"), 5, {"m1", "m2"}},
    };
    for (const auto& row : table) {
        groups().setGroupCount(row.groupsBefore);
        for (int i = 0; i < groups().groupCount(); ++i) {
            picture(i)->setText(QStringLiteral("old-p%1").arg(i));
            link(i)->setText(QStringLiteral("old-l%1").arg(i));
        }
        QLineEdit* target = row.pictureBox ? picture(row.box) : link(row.box);
        BoxScript script;
        paste(target, row.text);
        EXPECT_TRUE(script.seen.empty()) << row.name;
        ASSERT_EQ(groups().groupCount(), row.groupsAfter) << row.name;
        const QStringList filled = (row.pictureBox ? pictures() : links()).mid(row.box, row.expected.size());
        EXPECT_EQ(filled, row.expected) << row.name;
        // The groups above and the other column keep what they had.
        for (int i = 0; i < row.box; ++i)
            EXPECT_EQ((row.pictureBox ? picture(i) : link(i))->text(),
                      QString::fromLatin1(row.pictureBox ? "old-p%1" : "old-l%1").arg(i))
                << row.name;
        const QLineEdit* other = row.pictureBox ? link(row.box) : picture(row.box);
        EXPECT_EQ(other->text(), QString::fromLatin1(row.pictureBox ? "old-l%1" : "old-p%1").arg(row.box)) << row.name;
        // No box keeps a line break or tab.
        for (const QString& text : pictures() + links())
            EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\t'))) << row.name;
    }

    // One address (with the line break a copied cell brings) stays in its box.
    groups().setGroupCount(1);
    picture(0)->selectAll();
    paste(picture(0), QStringLiteral("https://img.example/one.jpg\n"));
    EXPECT_EQ(groups().groupCount(), 1);
    EXPECT_EQ(picture(0)->text(), QStringLiteral("https://img.example/one.jpg"));

    // Pasted through the box's own paste (its menu): the same.
    QGuiApplication::clipboard()->setText(QStringLiteral("q1\nq2\nq3"));
    picture(0)->selectAll();
    picture(0)->paste();
    EXPECT_EQ(pictures(), (QStringList{"q1", "q2", "q3"}));
}

TEST_F(WindowEditingTest, PastingBeyondTheCapFillsUpToItAndTellsTheUser)
{
    groups().setGroupCount(190);
    const QStringList list = addressList(20, "p%1");
    BoxScript script({Answer::Ok});
    paste(picture(185), list.join(QLatin1Char('\n')));
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, kCapMessage);
    ASSERT_EQ(groups().groupCount(), ImageGroupList::kMaximumGroups);
    EXPECT_EQ(pictures().mid(185), list.mid(0, 16));
}

// Alt+Up and Alt+Down move the focused group; Alt+Delete and the row's menu remove the
// chosen one; "删除一组" still removes the last.
TEST_F(WindowEditingTest, GroupsMoveAndChosenGroupsAreRemoved)
{
    groups().setGroupCount(4);
    auto fill = [this] {
        for (int i = 0; i < groups().groupCount(); ++i) {
            picture(i)->setText(QStringLiteral("p%1").arg(i));
            link(i)->setText(QStringLiteral("l%1").arg(i));
        }
    };
    const struct {
        const char* name;
        int group;
        bool pictureBox;
        int key;
        QStringList pictures, links;
        int focusedGroup;
    } table[] = {
        {"down from the first", 0, true, Qt::Key_Down, {"p1", "p0", "p2", "p3"}, {"l1", "l0", "l2", "l3"}, 1},
        {"up from the link box", 2, false, Qt::Key_Up, {"p0", "p2", "p1", "p3"}, {"l0", "l2", "l1", "l3"}, 1},
        {"up from the first: nothing", 0, true, Qt::Key_Up, {"p0", "p1", "p2", "p3"}, {"l0", "l1", "l2", "l3"}, 0},
        {"down from the last: nothing", 3, false, Qt::Key_Down, {"p0", "p1", "p2", "p3"}, {"l0", "l1", "l2", "l3"}, 3},
        {"remove the second", 1, true, Qt::Key_Delete, {"p0", "p2", "p3"}, {"l0", "l2", "l3"}, -1},
        {"remove the last", 3, false, Qt::Key_Delete, {"p0", "p1", "p2"}, {"l0", "l1", "l2"}, -1},
    };
    for (const auto& row : table) {
        groups().setGroupCount(4);
        fill();
        QLineEdit* box = row.pictureBox ? picture(row.group) : link(row.group);
        box->setFocus();
        press(box, row.key, Qt::AltModifier);
        EXPECT_EQ(pictures(), row.pictures) << row.name;
        EXPECT_EQ(links(), row.links) << row.name;
        if (row.focusedGroup >= 0) {
            QLineEdit* focused = row.pictureBox ? picture(row.focusedGroup) : link(row.focusedGroup);
            EXPECT_TRUE(focused->hasFocus()) << row.name;
        }
    }

    // Dragged by a label to another row: the groups between shift by one row.
    const struct {
        int from;
        bool pictureLabel;
        int to;
        QStringList pictures;
    } drags[] = {
        {0, true, 2, {"p1", "p2", "p0", "p3"}},
        {3, false, 1, {"p0", "p3", "p1", "p2"}},
        {1, true, 1, {"p0", "p1", "p2", "p3"}},
        {1, true, 6, {"p0", "p1", "p2", "p3"}},  // below the last row: nothing
    };
    for (const auto& drag : drags) {
        groups().setGroupCount(4);
        fill();
        QLabel* label = drag.pictureLabel ? groups().row(drag.from).pictureLabel : groups().row(drag.from).linkLabel;
        const QPoint grip(10, 8);
        QTest::mousePress(label, Qt::LeftButton, {}, grip);
        QTest::mouseRelease(label, Qt::LeftButton, {},
                            grip + QPoint(0, (drag.to - drag.from) * ImageGroupList::kRowPitch));
        EXPECT_EQ(pictures(), drag.pictures) << drag.from << " to " << drag.to;
        EXPECT_EQ(links(), QStringList(drag.pictures).replaceInStrings(QStringLiteral("p"), QStringLiteral("l")));
    }

    // The row's menu: the box's own entries and the group's.
    groups().setGroupCount(4);
    fill();
    QStringList entries;
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), link(2)->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(link(2), &menuEvent);
    auto* shown = window.findChild<QMenu*>(QStringLiteral("groupRowMenu"));
    ASSERT_NE(shown, nullptr);
    for (QAction* action : shown->actions())
        entries.append(action->text());
    for (QAction* action : shown->actions()) {
        if (action->text() == QStringLiteral("删除本组")) action->trigger();
    }
    shown->close();
    EXPECT_EQ(pictures(), (QStringList{"p0", "p1", "p3"}));
    EXPECT_TRUE(entries.contains(QStringLiteral("上移本组")));
    EXPECT_TRUE(entries.contains(QStringLiteral("下移本组")));

    // The only group is not removed; "删除一组" removes the last added one.
    groups().setGroupCount(1);
    {
        BoxScript script({Answer::Ok});
        picture(0)->setFocus();
        press(picture(0), Qt::Key_Delete, Qt::AltModifier);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0].text, QStringLiteral("亲，不能再删了呢！"));
        EXPECT_EQ(groups().groupCount(), 1);
    }
    groups().setGroupCount(3);
    fill();
    QTest::mouseClick(groups().deleteButton(), Qt::LeftButton);
    EXPECT_EQ(pictures(), (QStringList{"p0", "p1"}));
}

// Each kind of change is one step: Ctrl+Z takes the window back to the state before it,
// Ctrl+Y and Ctrl+Shift+Z forward again.
TEST_F(WindowEditingTest, EveryKindOfChangeIsOneUndoableStep)
{
    QUndoStack& stack = window.editHistory().stack();
    auto click = [](QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); };
    const struct {
        const char* name;
        std::function<void()> change;
    } table[] = {
        {"typing a number",
         [&] {
             c().moduleHeight->setFocus();
             QTest::keyClicks(c().moduleHeight, "25");
         }},
        {"typing an address",
         [&] {
             link(0)->setFocus();
             QTest::keyClicks(link(0), "http://shop.example/a");
         }},
        {"adding a group", [&] { click(groups().addButton()); }},
        {"typing in the added group",
         [&] {
             picture(1)->setFocus();
             QTest::keyClicks(picture(1), "p2.jpg");
         }},
        {"pasting a list", [&] { paste(link(1), QStringLiteral("k1\nk2\nk3")); }},
        {"moving a group",
         [&] {
             picture(2)->setFocus();
             press(picture(2), Qt::Key_Up, Qt::AltModifier);
         }},
        {"dragging a group",
         [&] {
             QTest::mousePress(groups().row(0).pictureLabel, Qt::LeftButton, {}, QPoint(10, 8));
             QTest::mouseRelease(groups().row(0).pictureLabel, Qt::LeftButton, {},
                                 QPoint(10, 8 + 2 * ImageGroupList::kRowPitch));
         }},
        {"removing a chosen group",
         [&] {
             link(0)->setFocus();
             press(link(0), Qt::Key_Delete, Qt::AltModifier);
         }},
        {"deleting the last group", [&] { click(groups().deleteButton()); }},
        {"choosing a tab", [&] { window.tabs()->setCurrentIndex(1); }},
        {"the pair of check boxes", [&] { click(c().verticalSliding); }},
        {"a check box", [&] { click(c().hideArrows); }},
        {"picking a colour",
         [&] {
             ColourDialogScript script(QColor(0x12, 0x34, 0x56));
             click(window.findChild<QWidget*>(QStringLiteral("颜色选择器3")));
         }},
        {"opening a settings file",
         [&] { ASSERT_TRUE(openSettingsFile(window, QStringLiteral(ZOVA_FIXTURES "/settings-full.json"))); }},
        {"clearing", [&] { click(window.findChild<QPushButton*>(QStringLiteral("按钮_清空代码"))); }},
    };
    for (const auto& row : table) {
        const WindowState before = window.captureState();
        const int index = stack.index();
        row.change();
        const WindowState after = window.captureState();
        ASSERT_NE(after, before) << row.name;
        EXPECT_EQ(stack.index(), index + 1) << row.name;
        QWidget* focused = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
        undo(focused);
        EXPECT_EQ(window.captureState(), before) << row.name;
        redo(focused);
        EXPECT_EQ(window.captureState(), after) << row.name;
        undo(focused);
        // Through the window system, as a key pressed on the active window arrives.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window.captureState(), after) << row.name;
    }
}

// Typing is grouped per box: a run of keys in one box is one step, another box or an undo
// starts a new one.
TEST_F(WindowEditingTest, TypingIsGroupedPerBox)
{
    QLineEdit* interval = c().slideInterval;
    QLineEdit* address = link(0);
    interval->setFocus();
    interval->selectAll();
    QTest::keyClicks(interval, "12");
    address->setFocus();
    QTest::keyClicks(address, "abc");
    interval->setFocus();
    interval->end(false);
    QTest::keyClicks(interval, "3");
    EXPECT_EQ(interval->text(), QStringLiteral("123"));

    undo(interval);
    EXPECT_EQ(interval->text(), QStringLiteral("12"));
    EXPECT_EQ(address->text(), QStringLiteral("abc"));
    undo(interval);
    EXPECT_EQ(address->text(), QString());
    // Typing after an undo is a step of its own, not part of the older one.
    interval->end(false);
    QTest::keyClicks(interval, "9");
    EXPECT_EQ(interval->text(), QStringLiteral("129"));
    undo(interval);
    EXPECT_EQ(interval->text(), QStringLiteral("12"));
    undo(interval);
    EXPECT_EQ(interval->text(), QStringLiteral("4"));
    // The box's own undo does not run behind the window's back: nothing is left to undo.
    undo(interval);
    EXPECT_EQ(interval->text(), QStringLiteral("4"));
    EXPECT_FALSE(window.editHistory().stack().canUndo());

    // The Undo of a box's menu is the window's: it undoes the newest step, wherever that was.
    QTest::keyClicks(address, "x");
    QTest::keyClicks(interval, "7");
    auto undoInMenuOf = [](QLineEdit* box) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(box, &menuEvent);
        QMenu* menu = box->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        QAction* undoEntry = menu->actions().value(0);  // an edit box's menu opens with Undo
        ASSERT_NE(undoEntry, nullptr);
        EXPECT_TRUE(undoEntry->isEnabled());
        undoEntry->trigger();
        menu->close();
        delete menu;
    };
    undoInMenuOf(address);
    EXPECT_EQ(address->text(), QStringLiteral("x"));
    EXPECT_EQ(interval->text(), QStringLiteral("4"));
    undoInMenuOf(interval);
    EXPECT_EQ(address->text(), QString());
    EXPECT_EQ(interval->text(), QStringLiteral("4"));
}

// A designer's session: a pasted list of 30 addresses, moves, removals and typing; undo
// takes the module text back through every step to the start, redo forward to the end.
TEST_F(WindowEditingTest, UndoAndRedoRetraceASessionByTheModuleText)
{
    std::vector<std::string> texts{moduleText()};
    auto step = [&](const std::function<void()>& change) {
        change();
        texts.push_back(moduleText());
    };
    step([&] { paste(picture(0), addressList(30, "https://img.example/%1.jpg").join(QLatin1Char('\n'))); });
    step([&] { paste(link(0), addressList(30, "https://shop.example/item%1").join(QLatin1Char('\t'))); });
    for (int i = 0; i < 5; ++i) {
        step([&] {
            picture(10 + i)->setFocus();
            press(picture(10 + i), Qt::Key_Up, Qt::AltModifier);
        });
    }
    step([&] {
        link(3)->setFocus();
        press(link(3), Qt::Key_Delete, Qt::AltModifier);
    });
    step([&] { groups().removeGroup(20); });
    step([&] { QTest::mouseClick(groups().deleteButton(), Qt::LeftButton); });
    step([&] { window.tabs()->setCurrentIndex(1); });
    step([&] {
        c().borderColour->setFocus();
        QTest::keyClicks(c().borderColour, "abc");
    });
    step([&] {
        picture(1)->setFocus();
        QTest::keyClicks(picture(1), "?v=2");
    });
    ASSERT_EQ(groups().groupCount(), 27);
    for (std::size_t i = 1; i < texts.size(); ++i)
        ASSERT_NE(texts[i], texts[i - 1]) << "step " << i << " changed nothing";

    QWidget* focused = picture(0);
    for (std::size_t i = texts.size() - 1; i > 0; --i) {
        undo(focused);
        ASSERT_EQ(moduleText(), texts[i - 1]) << "undo to step " << i - 1;
    }
    EXPECT_FALSE(window.editHistory().stack().canUndo());
    EXPECT_EQ(groups().groupCount(), 1);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        redo(focused);
        ASSERT_EQ(moduleText(), texts[i]) << "redo to step " << i;
    }
    EXPECT_FALSE(window.editHistory().stack().canRedo());
}

// Characters GBK cannot hold and control characters are named with their boxes before
// the module is copied and before a settings file is saved; the designer goes on or back.
TEST_F(WindowEditingTest, CharactersTheModuleCannotCarryAreAskedAbout)
{
    publishTemplateSet(knownTemplates());
    QObject::connect(&window, &MainWindow::generateClicked, &window, [this] { generateAndCopy(window); });
    groups().setGroupCount(3);
    c().borderColour->setText(QStringLiteral("红😀色"));
    link(2)->setText(QStringLiteral("https://shop.example/한국?q=☃"));
    c().leftArrowImage->setText(QStringLiteral("https://img.example/left.png") + QChar(0) + QStringLiteral("tail"));
    picture(1)->setText(QStringLiteral("https://img.example/中文€.jpg"));  // GBK holds these

    const QString sentinel = QStringLiteral("before");
    QGuiApplication::clipboard()->setText(sentinel);
    {
        BoxScript script({Answer::Cancel});
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
        ASSERT_EQ(script.seen.size(), 1u);
        const QString question = script.seen[0].text;
        EXPECT_EQ(script.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_TRUE(question.contains(QStringLiteral("边框色：“😀”(U+1F600)会变成“?”"))) << question.toStdString();
        EXPECT_TRUE(
            question.contains(QStringLiteral("第3组链接地址：“한”(U+D55C)、“국”(U+AD6D)、“☃”(U+2603)会变成“?”")))
            << question.toStdString();
        EXPECT_TRUE(question.contains(QStringLiteral("左箭头：有控制字符U+0000"))) << question.toStdString();
        EXPECT_FALSE(question.contains(QStringLiteral("第2组"))) << question.toStdString();
        // Window order: the groups before the arrows, the arrows before the colours.
        EXPECT_LT(question.indexOf(QStringLiteral("第3组")), question.indexOf(QStringLiteral("左箭头")));
        EXPECT_LT(question.indexOf(QStringLiteral("左箭头")), question.indexOf(QStringLiteral("边框色")));
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sentinel);  // went back: nothing copied
    {
        BoxScript script({Answer::Ok, Answer::Ok});
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
        ASSERT_EQ(script.seen.size(), 2u);
        EXPECT_EQ(script.seen[1].text.left(4), QStringLiteral("京东全屏"));
    }
    // Going on copies them as the module text holds them: each one a "?".
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("[https://shop.example/???q=?]")))
        << QGuiApplication::clipboard()->text().toStdString();

    // Saving a settings file asks the same; going back writes nothing.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("s.json"));
    {
        BoxScript script({Answer::Cancel});
        EXPECT_FALSE(saveSettingsFile(window, file));
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].text.contains(QStringLiteral("设置文件"))) << script.seen[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
    {
        BoxScript script({Answer::Ok});
        EXPECT_TRUE(saveSettingsFile(window, file));
        EXPECT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(QFile::exists(file));
    }
    // Texts GBK holds whole are not asked about.
    c().borderColour->setText(QStringLiteral("红色"));
    link(2)->setText(QStringLiteral("https://shop.example/?q=1"));
    c().leftArrowImage->setText(QStringLiteral("https://img.example/left.png"));
    BoxScript none;
    EXPECT_TRUE(saveSettingsFile(window, file));
    EXPECT_TRUE(none.seen.empty());
}

}  // namespace
}  // namespace zova
