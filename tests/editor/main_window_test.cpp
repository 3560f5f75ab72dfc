// The main window: layout and initial values, the image-group list, the radio pair, the
// refused input, the colour pickers and the settings snapshot.
#include "editor/main_window.h"
#include "editor/colour_picker.h"
#include "editor/image_group_list.h"
#include "editor/picture_size_detector.h"
#include "editor/settled.h"
#include "support/box_script.h"
#include "text/qt_text.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QValidator>
#include <QtMath>

#include <gtest/gtest.h>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxScript;
using testing::ColourDialogScript;
using testing::downloadsSettled;
using testing::runQueuedWork;

// Shared ground for the tests below: each one gets its own main window, already on screen, and
// works it as a user would, through controls looked up by object name and real mouse and key
// events. The object names are therefore part of the contract between window and tests; renaming a
// control in the window means renaming it here too.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Visibility checks and simulated clicks need a window that is really on screen. A fatal
        // failure here makes gtest skip the test body, so no test runs against a window that was
        // not exposed.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Searches the whole widget tree, so a box is found however deeply it is nested in group boxes
    // or tab pages. The check is an EXPECT because ASSERT macros return without a value and do not
    // compile in a function that returns one; the box's name is reported before the caller uses
    // the pointer.
    QLineEdit* box(const char* name) const
    {
        QLineEdit* found = window.findChild<QLineEdit*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QCheckBox* check(const char* name) const { return window.findChild<QCheckBox*>(QString::fromUtf8(name)); }
    ImageGroupList& groups() const { return window.groupList(); }
    // The position is relative to the button's parent, not to the window or the viewport.
    // Scrolling moves the panel as a whole, so this value changes only when the list itself places
    // its controls anew.
    int addTop() const { return groups().addButton()->y(); }
    int deleteTop() const { return groups().deleteButton()->y(); }
    int panelHeight() const { return groups().panel()->height(); }
    int scrollMaximum() const { return groups().scrollBar()->maximum(); }

    // Deleting is a left button release over the delete picture.
    void clickDelete() { QTest::mouseClick(groups().deleteButton(), Qt::LeftButton); }
    void clickAdd() { QTest::mouseClick(groups().addButton(), Qt::LeftButton); }

    // A plain member, so it is built before SetUp and destroyed after the test. Rows added, texts
    // typed and colours picked in one test do not reach the next.
    MainWindow window;
};

// The window cannot be resized, which the equal minimum and maximum sizes and the missing maximise
// button establish together. The fixed design places checked in the next test rely on that.
TEST_F(MainWindowTest, WindowIsFixedCentredAndTitled)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("轮播工坊zovazedador"));
    EXPECT_EQ(window.size(), QSize(656, 468));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
    // The whole window, its frame included, stands in the middle of the screen (without a
    // window manager, X draws no frame; Windows always has one).
    const QRect screen = window.screen()->availableGeometry();
    // One pixel of slack, because integer centres round when the spare space is odd. On a screen
    // 1920 wide the centre is 959; a frame 656 wide starting at 632 ends at 1287 and also has
    // centre 959, while one starting at 631 has centre 958.
    EXPECT_LE(std::abs(window.frameGeometry().center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(window.frameGeometry().center().y() - screen.center().y()), 1);
    EXPECT_EQ(groups().panel()->palette().color(QPalette::Window), QColor(0xF1, 0xF1, 0xF1));
}

// Every control: its container, position and initial text or state. Controls on the tab
// pages are placed relative to the tab control.
TEST_F(MainWindowTest, ControlsStartAtTheirDesignPlacesWithTheirValues)
{
    const QString picture = QString::fromLatin1(kDefaultPictureAddress);
    const QString left = QString::fromLatin1(kDefaultLeftArrowAddress);
    const QString right = QString::fromLatin1(kDefaultRightArrowAddress);
    // One row for each control. Adding, moving or renaming a control in the window needs the
    // matching row changed here, since place and text are compared exactly.
    const struct {
        const char* name;
        const char* container;  // nullptr: the window
        // Left, top, width and height in the container's coordinates. The tab control stands at
        // (-1, 326) in the window, so 编辑框_默认色 at (83, 30) inside it lies at (82, 356) in the
        // window.
        QRect place;
        QString text;  // label caption, box text or button caption
    } table[] = {
        {"标签165555", nullptr, {1, 8, 64, 24}, "模块宽度："},
        {"编辑框_海报宽度", nullptr, {56, 10, 55, 20}, "1920"},
        {"标签2rr", nullptr, {114, 8, 19, 24}, "px"},
        {"标签4", nullptr, {153, 8, 64, 24}, "模块高度："},
        {"编辑框_高度", nullptr, {208, 10, 55, 20}, "400"},
        {"标签3eee", nullptr, {266, 8, 19, 24}, "px"},
        {"外形框1", nullptr, {0, 36, 638, 240}, ""},
        {"图片框6", "外形框1", {0, 0, 638, 240}, ""},
        {"纵向滚动条_轮播各种飘", nullptr, {639, 36, 16, 240}, ""},
        {"标签1", "图片框6", {7, 10, 57, 16}, "图片地址："},
        {"编辑框_图片1", "图片框6", {64, 8, 248, 22}, picture},
        {"标签2", "图片框6", {323, 11, 56, 16}, "链接地址："},
        {"编辑框_链接1", "图片框6", {379, 8, 245, 22}, ""},
        {"图形按钮_加一组", "图片框6", {243, 42, 66, 20}, ""},
        {"图片框_删一组", "图片框6", {322, 42, 66, 20}, ""},
        {"分组框1", nullptr, {1, 278, 655, 37}, ""},
        {"标签16", "分组框1", {12, 13, 40, 16}, "左箭头:"},
        {"编辑框_左箭头", "分组框1", {54, 11, 201, 21}, left},
        {"标签15", "分组框1", {287, 13, 40, 16}, "右箭头:"},
        {"编辑框_右箭头", "分组框1", {329, 11, 198, 21}, right},
        {"标签14", "分组框1", {544, 13, 57, 16}, "箭头距离:"},
        {"编辑框_箭头距离", "分组框1", {601, 11, 41, 21}, "1000"},
        {"高级选择夹1", nullptr, {-1, 326, 260, 86}, ""},
        {"标签11", "高级选择夹1", {8, 34, 39, 16}, "默认色:"},
        {"颜色选择器1", "高级选择夹1", {51, 30, 32, 24}, ""},
        {"编辑框_默认色", "高级选择夹1", {83, 30, 44, 24}, "#000"},
        {"标签3", "高级选择夹1", {137, 34, 39, 16}, "焦点色:"},
        {"颜色选择器2", "高级选择夹1", {180, 30, 32, 24}, ""},
        {"编辑框_焦点色", "高级选择夹1", {212, 30, 44, 24}, "#FFF"},
        {"标签12", "高级选择夹1", {8, 62, 63, 16}, "控制卡宽度:"},
        {"编辑框_控制宽", "高级选择夹1", {76, 58, 48, 24}, "20"},
        {"标签13", "高级选择夹1", {139, 62, 70, 16}, "控制卡高度:"},
        {"编辑框_控制高", "高级选择夹1", {207, 58, 48, 24}, "5"},
        {"标签17", "高级选择夹1", {11, 34, 63, 16}, "缩略图宽度:"},
        {"编辑框_缩略图宽", "高级选择夹1", {79, 30, 48, 24}, "150"},
        {"标签18", "高级选择夹1", {136, 35, 39, 16}, "边框色:"},
        {"颜色选择器3", "高级选择夹1", {179, 31, 32, 24}, ""},
        {"编辑框_边框色", "高级选择夹1", {211, 31, 44, 24}, "#FFF"},
        {"标签19", "高级选择夹1", {13, 65, 55, 16}, "边框粗细:"},
        {"编辑框_边框粗", "高级选择夹1", {79, 61, 44, 24}, "1"},
        {"选择框_不要样式", nullptr, {159, 327, 90, 21}, "不需要样式"},
        {"分组框2", nullptr, {272, 322, 384, 90}, "其他设置"},
        {"选择框_左右轮播", "分组框2", {18, 23, 83, 21}, "左右轮播"},
        {"选择框_上下轮播", "分组框2", {112, 23, 83, 21}, "上下轮播"},
        {"选择框_淡入淡出", "分组框2", {206, 23, 83, 21}, "淡入淡出"},
        {"选择框_不显示箭头", "分组框2", {18, 55, 83, 21}, "不显示箭头"},
        {"标签10", "分组框2", {111, 54, 59, 24}, "轮播间隔："},
        {"编辑框_间隔时间", "分组框2", {168, 55, 48, 22}, "4"},
        {"标签9", "分组框2", {219, 59, 16, 16}, "秒"},
        {"选择框_新窗口打开", "分组框2", {248, 59, 109, 16}, "链接新窗口打开"},
        {"标签8", nullptr, {9, 419, 64, 24}, "消除上方："},
        {"编辑框_消除上", nullptr, {65, 422, 25, 18}, "0"},
        {"标签7", nullptr, {94, 419, 36, 24}, "px间隙"},
        {"标签6", nullptr, {8, 445, 64, 24}, "消除下方："},
        {"编辑框_消除", nullptr, {64, 448, 25, 18}, "10"},
        {"标签5", nullptr, {93, 445, 36, 24}, "px间隙"},
        {"按钮_预览效果", nullptr, {180, 425, 117, 43}, "预览效果"},
        {"按钮_清空代码", nullptr, {316, 425, 139, 43}, "清空代码"},
        {"按钮1", nullptr, {477, 425, 171, 43}, "生成并复制代码"},
    };
    for (const auto& row : table) {
        const QString name = QString::fromUtf8(row.name);
        // Exactly one match is demanded because findChild, which the other lookups use, returns
        // one of several namesakes without complaint, and a test could then work on the wrong
        // control.
        const auto matches = window.findChildren<QWidget*>(name);
        ASSERT_EQ(matches.size(), 1) << row.name;
        QWidget* control = matches.front();
        const char* container = row.container;
        QWidget* reference = container == nullptr ? &window : window.findChild<QWidget*>(QString::fromUtf8(container));
        ASSERT_NE(reference, nullptr) << container;
        // The container may be any ancestor, not just the direct parent; controls on a tab page
        // have the page between them and the tab control. The mapTo call below needs this
        // relation, since it is only defined for an ancestor of the control.
        EXPECT_TRUE(reference->isAncestorOf(control)) << row.name;
        const QRect place(control->mapTo(reference, QPoint(0, 0)), control->size());
        EXPECT_EQ(place, row.place) << row.name;
        EXPECT_TRUE(control->isEnabled()) << row.name;

        // Stays empty for a control of none of the types below, such as the scroll bar, and a
        // label that shows a picture also reports an empty text. A null QString compares equal to
        // the empty text in the table, so those rows pass without a special case.
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            text = edit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            text = group->title();
        EXPECT_EQ(text, row.text) << row.name;
    }
    // The visible page's controls are visible; the second page's show when it is chosen.
    EXPECT_TRUE(box("编辑框_默认色")->isVisible());
    // This check box looks like part of the tab control but is a child outside its pages, so it
    // has to stay visible on both pages. It is checked again after the switch for that reason.
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("选择框_不要样式"))->isVisible());
    window.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(box("编辑框_边框粗")->isVisible());
    EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("选择框_不要样式"))->isVisible());
}

// The start states that the table of places cannot express: check marks, tab captions, alignments,
// the row tag and the size of the pictures.
TEST_F(MainWindowTest, StatesAlignmentsAndTabs)
{
    EXPECT_TRUE(check("选择框_左右轮播")->isChecked());
    EXPECT_TRUE(check("选择框_新窗口打开")->isChecked());
    EXPECT_FALSE(check("选择框_上下轮播")->isChecked());
    EXPECT_FALSE(check("选择框_不显示箭头")->isChecked());
    EXPECT_FALSE(check("选择框_不要样式")->isChecked());
    ASSERT_EQ(window.tabs()->count(), 2);
    EXPECT_EQ(window.tabs()->tabText(0), QStringLiteral("控制卡样式"));
    EXPECT_EQ(window.tabs()->tabText(1), QStringLiteral("缩略图样式"));
    EXPECT_EQ(window.tabs()->currentIndex(), 0);
    EXPECT_EQ(window.tabs()->tabBar()->font().pixelSize(), 12);
    // Both tabs end left of the check box that sits on the tab strip.
    const QWidget* noStyle = window.findChild<QWidget*>(QStringLiteral("选择框_不要样式"));
    // The rectangle is in the tab bar's own coordinates and has to be mapped into the window
    // before it is compared with the check box. The first comparison keeps the two apart sideways,
    // the second makes sure the box reaches down past the tabs' top edge, so that it stands beside
    // them and not above.
    const QRect secondTab = window.tabs()->tabBar()->tabRect(1);
    EXPECT_LT(window.tabs()->tabBar()->mapTo(&window, secondTab.topRight()).x(), noStyle->x());
    EXPECT_GT(noStyle->y() + noStyle->height(), window.tabs()->tabBar()->mapTo(&window, secondTab.topLeft()).y());
    EXPECT_EQ(groups().row(0).pictureBox->property("tag").toString(), QStringLiteral("0"));
    EXPECT_EQ(groups().row(0).pictureBox->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(groups().scrollBar()->minimum(), 0);
    // The two 66 x 20 pictures are there.
    EXPECT_EQ(groups().addButton()->icon().pixmap(QSize(66, 20)).size(), QSize(66, 20));
    EXPECT_EQ(groups().addButton()->iconSize(), QSize(66, 20));
    EXPECT_EQ(groups().deleteButton()->pixmap().size(), QSize(66, 20));
    EXPECT_EQ(scrollMaximum(), 0);

    for (const char* name : {"编辑框_图片1", "编辑框_链接1", "编辑框_左箭头", "编辑框_右箭头"})
        EXPECT_TRUE(box(name)->alignment() & Qt::AlignLeft) << name;
    // Short numbers and colours are centred, while the long addresses above are left-aligned so
    // that their beginning shows.
    for (const char* name : {"编辑框_海报宽度", "编辑框_高度", "编辑框_消除上", "编辑框_消除", "编辑框_间隔时间",
                             "编辑框_箭头距离", "编辑框_默认色", "编辑框_焦点色", "编辑框_控制宽", "编辑框_控制高",
                             "编辑框_缩略图宽", "编辑框_边框粗", "编辑框_边框色"})
        EXPECT_TRUE(box(name)->alignment() & Qt::AlignHCenter) << name;
}

// Uses a second window, because the fixture's own has already been shown before the test body
// starts and a spy attached to it could miss the signal.
TEST_F(MainWindowTest, CreatedIsSignalledOnceAfterTheFirstShow)
{
    MainWindow other;
    QSignalSpy created(&other, &MainWindow::created);
    // With queued work done and the count still 0, the signal is shown to depend on show() and not
    // on construction.
    ASSERT_TRUE(runQueuedWork());
    EXPECT_EQ(created.count(), 0);
    other.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return created.count() == 1; }, 20000));
    // The second show must not signal again. The count is read only after queued work has run, so
    // that a repeated signal sent through the event loop would be counted too.
    other.hide();
    other.show();
    ASSERT_TRUE(runQueuedWork());
    EXPECT_EQ(created.count(), 1);
}

// Typed input: integer boxes refuse anything but digits; the two cut boxes take four.
TEST_F(MainWindowTest, IntegerBoxesRefuseOtherInput)
{
    const struct {
        const char* name;
        const char* typed;
        const char* result;
    } table[] = {
        {"编辑框_海报宽度", "ab12-3.5x", "1235"},
        {"编辑框_高度", " 5 0+0", "500"},
        {"编辑框_消除上", "12345", "1234"},
        {"编辑框_消除", "9a8b7c6d5", "9876"},
        // Boxes without rules take anything.
        {"编辑框_间隔时间", " 4s", " 4s"},
        {"编辑框_边框色", "#abc ", "#abc "},
    };
    for (const auto& row : table) {
        QLineEdit* edit = box(row.name);
        // The boxes start with text in them, such as 10 in 编辑框_消除, which would use up two of its
        // four places and change the result.
        edit->clear();
        // Keys go in one by one, so a refused character is dropped and the next is still tried:
        // 9a8b7c6d5 yields 9, 98, 987, 9876, and the final 5 finds the box full. setText would not
        // do here, since QLineEdit does not validate text set by code.
        QTest::keyClicks(edit, QString::fromUtf8(row.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.result)) << row.name;
    }
}

// Exactly one of the three effects is checked whatever is clicked, in any order, and the
// settings carry the one that is.
TEST_F(MainWindowTest, EffectBoxesKeepExactlyOneChecked)
{
    QCheckBox* horizontal = check("选择框_左右轮播");
    QCheckBox* vertical = check("选择框_上下轮播");
    QCheckBox* fade = check("选择框_淡入淡出");
    QCheckBox* const boxes[] = {horizontal, vertical, fade};
    // The order covers the six possible changes from one effect to another, and a second click on
    // each box while it is checked. That repeat matters because a plain check box would uncheck
    // itself and leave no effect chosen.
    const int clicks[] = {0, 0, 1, 1, 2, 2, 0, 2, 1, 0};
    for (int step = 0; step < 10; ++step) {
        const int chosen = clicks[step];
        QTest::mouseClick(boxes[chosen], Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(boxes[i]->isChecked(), i == chosen) << "step " << step << ", box " << i;
        const CarouselSettings settings = window.readCarouselSettings();
        // The settings hold no flag of their own for sliding left and right; it is the case where
        // both of these are false.
        EXPECT_EQ(settings.verticalSliding, chosen == 1) << "step " << step;
        EXPECT_EQ(settings.fadeEffect, chosen == 2) << "step " << step;
    }
}

TEST_F(MainWindowTest, DeletingWithNoAddedGroupTellsTheUser)
{
    // The script has to exist before the click, because the click raises the message box that the
    // script answers and records.
    BoxScript script({Answer::Ok});
    clickDelete();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, QStringLiteral("亲，不能再删了呢！"));
    EXPECT_EQ(script.seen[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(script.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(groups().addedGroupCount(), 0);
    // 42 is the design place of the controls, while the placing rule for k added groups, 10 + 38 *
    // k + 30, gives 40 for none. A refused delete that placed the controls anew would therefore
    // show up here as a shift of two pixels.
    EXPECT_EQ(addTop(), 42);
    EXPECT_EQ(deleteTop(), 42);
}

// A new row takes fonts, colours, alignment and the link text from the first row, but its picture
// address starts empty. Rows stand 38 px apart, so the picture box of the second added row is at 8
// + 76 = 84.
TEST_F(MainWindowTest, AddedRowsCopyTheFirstRow)
{
    // Set before the rows are added, because the first link box starts empty and an empty copy
    // would prove nothing.
    box("编辑框_链接1")->setText(QStringLiteral("http://shop.example/item"));
    clickAdd();
    clickAdd();
    ASSERT_EQ(groups().addedGroupCount(), 2);
    const ImageGroupList::Row first = groups().row(0);
    for (int k = 1; k <= 2; ++k) {
        const ImageGroupList::Row row = groups().row(k);
        EXPECT_EQ(row.pictureLabel->geometry(), QRect(7, 10 + 38 * k, 57, 16)) << k;
        EXPECT_EQ(row.linkLabel->geometry(), QRect(323, 11 + 38 * k, 56, 16)) << k;
        EXPECT_EQ(row.pictureBox->geometry(), QRect(64, 8 + 38 * k, 248, 22)) << k;
        EXPECT_EQ(row.linkBox->geometry(), QRect(379, 8 + 38 * k, 245, 22)) << k;
        EXPECT_EQ(row.pictureLabel->text(), QStringLiteral("图片地址：")) << k;
        EXPECT_EQ(row.linkLabel->text(), QStringLiteral("链接地址：")) << k;
        EXPECT_EQ(row.pictureBox->text(), QString()) << k;
        EXPECT_EQ(row.linkBox->text(), QStringLiteral("http://shop.example/item")) << k;
        EXPECT_EQ(row.pictureBox->property("tag").toString(), QStringLiteral("33")) << k;
        EXPECT_EQ(row.pictureBox->parentWidget(), groups().panel());
        EXPECT_EQ(row.pictureBox->palette().color(QPalette::Text), first.pictureBox->palette().color(QPalette::Text));
        EXPECT_EQ(row.pictureBox->font(), first.pictureBox->font());
        EXPECT_EQ(row.pictureBox->alignment(), first.pictureBox->alignment());
        EXPECT_EQ(row.linkBox->alignment(), first.linkBox->alignment());
        // Qt leaves a child hidden when it is created under a parent that is already on screen,
        // until it is shown explicitly. A row that was built and placed correctly could still be
        // invisible without that step.
        EXPECT_TRUE(row.pictureBox->isVisible() && row.linkBox->isVisible() && row.pictureLabel->isVisible() &&
                    row.linkLabel->isVisible());
    }
    EXPECT_EQ(addTop(), 10 + 38 * 2 + 30);
    EXPECT_EQ(deleteTop(), addTop());
    EXPECT_EQ(groups().addButton()->x(), 243);
    EXPECT_EQ(groups().deleteButton()->x(), 322);
}

// The panel grows one pitch per group once the add control would leave the viewport, and
// never shrinks.
TEST_F(MainWindowTest, PanelGrowthAndScrollRange)
{
    // The steps build on one another, so each line holds the state after the ones before it. With
    // five groups the controls stand at 230 and end at 250, past the 240 px viewport, so the panel
    // becomes 278 and the scroll range 278 - 240 = 38. The last step adds to a panel already grown
    // to 316, which must not grow again.
    const struct {
        bool add;  // false: delete
        int count, panel, scrollMax, controlsTop;
    } steps[] = {
        {true, 1, 240, 0, 78},    {true, 2, 240, 0, 116},   {true, 3, 240, 0, 154},   {true, 4, 240, 0, 192},
        {true, 5, 278, 38, 230},  {true, 6, 316, 76, 268},  {false, 5, 316, 76, 230}, {false, 4, 316, 76, 192},
        {false, 3, 316, 76, 154}, {false, 2, 316, 76, 116}, {false, 1, 316, 76, 78},  {false, 0, 316, 76, 40},
        {true, 1, 316, 76, 78},
    };
    int step = 0;
    for (const auto& s : steps) {
        s.add ? clickAdd() : clickDelete();
        EXPECT_EQ(groups().addedGroupCount(), s.count) << "step " << step;
        EXPECT_EQ(panelHeight(), s.panel) << "step " << step;
        EXPECT_EQ(scrollMaximum(), s.scrollMax) << "step " << step;
        EXPECT_EQ(addTop(), s.controlsTop) << "step " << step;
        EXPECT_EQ(deleteTop(), s.controlsTop) << "step " << step;
        ++step;
    }
    // Deleted rows are gone from the window.
    EXPECT_EQ(window.findChildren<QLineEdit*>(QStringLiteral("编辑框_图片3")).size(), 0);
}

TEST_F(MainWindowTest, ScrollingMovesThePanelToShowTheLastRow)
{
    for (int i = 0; i < 11; ++i)
        clickAdd();
    // The first four groups fit, so 11 groups grow the panel 7 times, to 506. The scroll range is
    // the part that exceeds the viewport, 506 - 240 = 266.
    EXPECT_EQ(panelHeight(), 240 + 38 * 7);
    EXPECT_EQ(scrollMaximum(), 38 * 7);
    groups().scrollBar()->setValue(groups().scrollBar()->maximum());
    EXPECT_EQ(groups().panel()->y(), -38 * 7);
    // The add and delete controls show fully, 28 px above the panel's bottom edge.
    EXPECT_EQ(panelHeight() - (addTop() + 20), 28);
    // Mapped into the viewport, because the place within the panel does not tell whether the user
    // sees the button. It stands at 10 + 38 * 11 + 30 = 458 in the panel, and at 458 - 266 = 192
    // after scrolling, which leaves it wholly inside 240.
    const QRect inViewport(groups().addButton()->mapTo(groups().viewport(), QPoint(0, 0)), QSize(66, 20));
    EXPECT_TRUE(groups().viewport()->rect().contains(inViewport));
    groups().scrollBar()->setValue(0);
    EXPECT_EQ(groups().panel()->y(), 0);
}

// The limit counts added groups only, so the settings may hold 201 with the first row. The refused
// add has to leave count, panel height and the widget tree as they were.
TEST_F(MainWindowTest, AtMostTwoHundredAddedGroups)
{
    for (int i = 0; i < 200; ++i)
        groups().addGroup();
    ASSERT_EQ(groups().addedGroupCount(), 200);
    const int panel = panelHeight();
    // Growth starts with the fifth group, so 200 groups grow the panel 196 times.
    EXPECT_EQ(panel, 240 + 38 * 196);
    BoxScript script({Answer::Ok});
    clickAdd();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, QStringLiteral("最多只能添加200组！"));
    EXPECT_EQ(groups().addedGroupCount(), 200);
    EXPECT_EQ(panelHeight(), panel);
    // The first row's box carries the number 1, so the 201st added row would have carried 202. Its
    // absence shows that no widgets were made before the limit was checked.
    EXPECT_EQ(window.findChildren<QLineEdit*>(QStringLiteral("编辑框_图片202")).size(), 0);
    EXPECT_EQ(window.readCarouselSettings().groups.size(), 201u);
}

TEST_F(MainWindowTest, ClearEmptiesEveryAddressAndKeepsTheRows)
{
    clickAdd();
    clickAdd();
    for (int k = 0; k <= 2; ++k) {
        groups().row(k).pictureBox->setText(QStringLiteral("//127.0.0.1:1/%1.jpg").arg(k));  // nothing listens there
        groups().row(k).linkBox->setText(QStringLiteral("http://shop.example/%1").arg(k));
    }
    // Differs from the start value 1920, so both a reset to the default and a width taken from a
    // picture would be noticed.
    box("编辑框_海报宽度")->setText(QStringLiteral("1500"));
    // Attached after the addresses are set and before the click, so that the end of the detection
    // caused by clearing is recorded.
    QSignalSpy detections(&window.pictureSizeDetector(), &PictureSizeDetector::detectionFinished);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_清空代码")), Qt::LeftButton);
    EXPECT_EQ(groups().addedGroupCount(), 2);
    for (int k = 0; k <= 2; ++k) {
        EXPECT_EQ(groups().row(k).pictureBox->text(), QString()) << k;
        EXPECT_EQ(groups().row(k).linkBox->text(), QString()) << k;
    }
    // An empty first address reads no size: the width stays as typed. Its detection has
    // ended, and the downloads of the addresses before it have ended and been handed on.
    ASSERT_FALSE(detections.isEmpty());
    EXPECT_EQ(detections.last().at(0).toString(), QString());
    EXPECT_FALSE(detections.last().at(1).toBool());
    EXPECT_EQ(window.pictureSizeDetector().loadingAddress(), QString());
    // Must come before the width is read: a download that was still on its way could otherwise
    // finish after the check and go unnoticed.
    ASSERT_TRUE(downloadsSettled(window.pictureFetcher()));
    EXPECT_EQ(box("编辑框_海报宽度")->text(), QStringLiteral("1500"));
    EXPECT_EQ(box("编辑框_左箭头")->text(), QString::fromLatin1(kDefaultLeftArrowAddress));
}

// A pick goes to two places, the picker's own colour and the text box beside it. The text has two
// upper-case hex digits per channel, padded with a zero: 5, 10 and 200 become 05, 0A and C8.
TEST_F(MainWindowTest, PickedColoursAreWrittenAsColourText)
{
    const struct {
        const char* picker;
        const char* box;
        int page;
        QColor initial;
        QColor pick;
        const char* text;
    } table[] = {
        {"颜色选择器1", "编辑框_默认色", 0, Qt::black, QColor(255, 0, 0), "#FF0000"},
        {"颜色选择器2", "编辑框_焦点色", 0, Qt::white, QColor(0, 0, 255), "#0000FF"},
        {"颜色选择器3", "编辑框_边框色", 1, Qt::white, QColor(5, 10, 200), "#050AC8"},
    };
    for (const auto& row : table) {
        // The third picker is on the second tab page, and a control on a hidden page cannot be
        // clicked as a user would.
        window.tabs()->setCurrentIndex(row.page);
        auto* picker = window.findChild<ColourPicker*>(QString::fromUtf8(row.picker));
        ASSERT_NE(picker, nullptr) << row.picker;
        EXPECT_EQ(picker->colour(), row.initial) << row.picker;
        ColourDialogScript script(row.pick);
        QTest::mouseClick(picker, Qt::LeftButton);
        EXPECT_EQ(script.shownColour, row.initial) << row.picker;
        EXPECT_EQ(box(row.box)->text(), QString::fromUtf8(row.text)) << row.picker;
        EXPECT_EQ(picker->colour(), row.pick) << row.picker;
    }
}

// The link between picker and box runs one way: picking writes the text, typing does not change
// the picker. The dialog therefore opens with the last picked colour, here still black, whatever
// the box says.
TEST_F(MainWindowTest, TypedColourLeavesThePickerAlone)
{
    auto* picker = window.findChild<ColourPicker*>(QStringLiteral("颜色选择器1"));
    QLineEdit* edit = box("编辑框_默认色");
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("#123"));
    EXPECT_EQ(picker->colour(), QColor(Qt::black));
    {
        // An invalid colour stands for a cancelled dialog. The braces around QColor() are needed,
        // since with parentheses the line would declare a function; the enclosing block ends this
        // script before the next one is set up.
        ColourDialogScript cancel{QColor()};
        QTest::mouseClick(picker, Qt::LeftButton);
        EXPECT_EQ(cancel.shownColour, QColor(Qt::black));
    }
    EXPECT_EQ(edit->text(), QStringLiteral("#123"));  // a cancelled dialog writes nothing
    ColourDialogScript pick(QColor(0x0A, 0x0B, 0x0C));
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("#0A0B0C"));
}

// "#" and six characters are shown whole at the boxes' design size: no letter is wider
// than W, and a blank typed after the colour text still leaves the "#" in view. The
// measure is the box's own: its font, the text area that its style leaves inside the
// frame, less its text margins and the two pixels on each side that the box keeps for
// itself, and one pixel for the cursor (the box scrolls its text once text and cursor
// take more than that).
TEST_F(MainWindowTest, ColourTextsFitTheirBoxesWhole)
{
    for (const char* name : {"编辑框_默认色", "编辑框_焦点色", "编辑框_边框色"}) {
        QLineEdit* edit = box(name);
        ASSERT_EQ(edit->size(), QSize(44, 24)) << name;
        // Filled in by hand because QLineEdit's own initStyleOption is protected. The frame width
        // and the sunken state have to match what the box gives its style, or the style would
        // report a different text area.
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        // If the style leaves 40 px of the 44 and the text margins are zero, the text area is 36
        // px, and a text may be at most 35 px wide to leave one for the cursor.
        const int textArea = contents.marginsRemoved(edit->textMargins()).width() - 2 * 2;
        const QFontMetricsF metrics(edit->font());
        for (const char* text : {"#WWWWWW", "#050AC8", "#ABCDEF "})
            EXPECT_LE(qCeil(metrics.horizontalAdvance(QString::fromLatin1(text))) + 1, textArea) << name << " " << text;
        // The text is still the same height as the window's other texts, near enough.
        EXPECT_GE(QFontMetrics(edit->font()).height(), 15) << name;
    }
}

// The box really shows the text from its first character: the cursor at the end sits
// where the whole text's width from the start puts it, so nothing scrolled out.
TEST_F(MainWindowTest, TypedColourTextWithABlankShowsItsHash)
{
    QLineEdit* edit = box("编辑框_默认色");
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("#ABCDEF "));
    edit->grab();  // lays the text out as shown
    const QRect cursorAtEnd = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // Moving the cursor to the start would scroll a shifted text back. The distance between the
    // two cursor places would then be only the visible width and fall short of the full text
    // width.
    edit->setCursorPosition(0);
    edit->grab();
    const QRect cursorAtStart = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int width = qRound(QFontMetricsF(edit->font()).horizontalAdvance(QStringLiteral("#ABCDEF ")));
    EXPECT_NEAR(cursorAtEnd.x() - cursorAtStart.x(), width, 1);
    EXPECT_GE(cursorAtStart.center().x(), 0);
    EXPECT_LE(cursorAtEnd.center().x(), edit->width());
}

// At start the snapshot equals the record's defaults.
TEST_F(MainWindowTest, SnapshotOfTheStartValuesIsTheDefaultRecord)
{
    // The defaults are written down twice, in the window's controls and in the record's initial
    // values. A change to one of them without the other fails here.
    const CarouselSettings settings = window.readCarouselSettings();
    EXPECT_EQ(settings, CarouselSettings{});
    ASSERT_EQ(settings.groups.size(), 1u);
    EXPECT_EQ(settings.groups[0].pictureAddress, Text(kDefaultPictureAddress));
}

// The snapshot must neither trim, complete nor check what the boxes hold. The samples are chosen
// for that: empty texts, a leading zero, blanks at either end, a unit after a number and a colour
// name.
TEST_F(MainWindowTest, SnapshotCarriesTypedTextsUnchanged)
{
    const struct {
        const char* name;
        QString typed;
        Text CarouselSettings::*field;
    } table[] = {
        {"编辑框_海报宽度", "", &CarouselSettings::moduleWidth},
        {"编辑框_高度", "0500", &CarouselSettings::moduleHeight},
        {"编辑框_消除上", "3", &CarouselSettings::cutAbove},
        {"编辑框_消除", "", &CarouselSettings::cutBelow},
        {"编辑框_间隔时间", " 5", &CarouselSettings::slideInterval},
        {"编辑框_箭头距离", "1200px", &CarouselSettings::arrowDistance},
        {"编辑框_左箭头", "http://img.example/左.png", &CarouselSettings::leftArrowImage},
        {"编辑框_右箭头", "", &CarouselSettings::rightArrowImage},
        {"编辑框_默认色", "#123 ", &CarouselSettings::defaultColour},
        {"编辑框_焦点色", "red", &CarouselSettings::focusColour},
        {"编辑框_控制宽", "30", &CarouselSettings::cardWidth},
        {"编辑框_控制高", "6", &CarouselSettings::cardHeight},
        {"编辑框_缩略图宽", "120", &CarouselSettings::thumbWidth},
        {"编辑框_边框粗", "2", &CarouselSettings::borderThickness},
        {"编辑框_边框色", "#F00", &CarouselSettings::borderColour},
    };
    // Every box is filled before the single snapshot is taken, so a field read from the wrong box
    // shows up wherever the two texts differ.
    for (const auto& row : table)
        box(row.name)->setText(row.typed);
    check("选择框_不显示箭头")->setChecked(true);
    check("选择框_不要样式")->setChecked(true);
    CarouselSettings settings = window.readCarouselSettings();
    for (const auto& row : table)
        EXPECT_EQ(settings.*(row.field), fromQString(row.typed)) << row.name;
    // Compared with literal bytes, because the loop above converts its expected values with
    // fromQString and would not notice a mistake in the conversion itself. The next line does the
    // same for a character outside ASCII, which takes two bytes.
    EXPECT_EQ(settings.cutAbove.bytes(), "3");
    EXPECT_EQ(settings.leftArrowImage.bytes(), "http://img.example/\xD7\xF3.png");  // GBK
    EXPECT_TRUE(settings.hideArrows);
    EXPECT_TRUE(settings.noStyle);
    EXPECT_EQ(settings.navigationStyle, NavigationStyle::ControlCard);

    // The tab changes only the navigation style; the two boxes that no command reads
    // change nothing.
    window.tabs()->setCurrentIndex(1);
    QTest::mouseClick(check("选择框_新窗口打开"), Qt::LeftButton);
    CarouselSettings thumbs = window.readCarouselSettings();
    EXPECT_EQ(thumbs.navigationStyle, NavigationStyle::Thumbnail);
    // Set back so that the whole records can be compared: a difference in any other field, caused
    // by the tab change or by the click, then fails the test.
    thumbs.navigationStyle = NavigationStyle::ControlCard;
    EXPECT_EQ(thumbs, settings);
}

TEST_F(MainWindowTest, SnapshotListsTheGroupsInWindowOrder)
{
    for (int i = 0; i < 3; ++i)
        clickAdd();
    for (int k = 0; k <= 3; ++k) {
        groups().row(k).pictureBox->setText(QStringLiteral("p%1").arg(k));
        groups().row(k).linkBox->setText(QStringLiteral("l%1").arg(k));
    }
    // Deletes the last row, so p3 and l3 have to vanish while the remaining groups keep their
    // order from top to bottom, the first row included.
    clickDelete();
    const CarouselSettings settings = window.readCarouselSettings();
    const std::vector<ImageGroup> expected{{"p0", "l0"}, {"p1", "l1"}, {"p2", "l2"}};
    EXPECT_EQ(settings.groups, expected);
}

}  // namespace
}  // namespace zova
