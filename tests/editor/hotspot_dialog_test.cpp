// The hotspot dialog with real widgets: drawn, moved, resized, nudged and removed with the
// mouse and the keys on the picture loaded from a local server; OK as one undo step and
// Cancel as nothing; a picture that cannot load; and the module of the saved file, through
// zova-assemble, is what the window copies.
#include "editor/hotspot_dialog.h"
#include "editor/edit_history.h"
#include "editor/hotspot_templates.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "editor/picture_server.h"
#include "editor/settings_file_commands.h"
#include "generator/settings_file.h"
#include "generator/template_set.h"
#include "shell/generate_command.h"
#include "support/box_script.h"
#include "text/charset.h"
#include "text/qt_text.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace zova {

// googletest finds this through argument-dependent lookup, so it has to stand in zova beside
// CarouselDocument; inside the unnamed namespace below, failures would print a hotspot without its
// readable fields.
void PrintTo(const CarouselDocument::Hotspot& spot, std::ostream* out)
{
    *out << "{" << spot.x << "," << spot.y << " " << spot.width << "x" << spot.height << " " << spot.link.toStdString()
         << " " << spot.title.toStdString() << "}";
}

namespace {

using Spot = CarouselDocument::Hotspot;
using Spots = QVector<Spot>;
using testing::Answer;
using testing::BoxScript;
using testing::hotspotTemplates;
using testing::PictureServer;

// The assembler runs as its own process and cannot see the set published in SetUp, so it gets its
// templates as a folder.
const QString kTemplates = testing::hotspotTemplatesFolder();

// Link and title stay empty, so comparing with such a spot also checks that drawing or moving
// filled in neither.
Spot at(int x, int y, int width, int height) { return Spot{x, y, width, height, QString(), QString()}; }

class HotspotDialogTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp, and googletest then skips the test body, so the tests may
    // rely on a shown window with two groups.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        publishTemplateSet(std::make_shared<const TemplateSet>(hotspotTemplates()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // A module of 1000 x 300 shown at 0.8: 800 x 240 on the canvas. The hotspots are
        // drawn on the second group, whose picture no size detection follows.
        window.controls().moduleWidth->setText(QStringLiteral("1000"));
        window.controls().moduleHeight->setText(QStringLiteral("300"));
        window.groupList().addGroup();
        window.groupList().row(1).pictureBox->setText(server.url("/size/1000x300.png"));
        window.groupList().row(1).linkBox->setText(QStringLiteral("http://shop.example/slide"));
    }
    // The published set outlives a single test, so it is withdrawn here; a later test then cannot
    // pick it up by accident.
    void TearDown() override { publishTemplateSet(nullptr); }

    // Opens the dialog with Alt+H on the group's picture box and waits for its picture.
    HotspotDialog* openDialog(int group)
    {
        // A dialog closed before is deleted from the event loop.
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.findChild<HotspotDialog*>() == nullptr; }));
        QLineEdit* box = window.groupList().row(group).pictureBox;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_H, Qt::AltModifier);
        // The dialog is looked up right after the key click, which works only while opening it
        // does not block in an event loop of its own. If the key opened nothing, the null pointer
        // goes through settled() to the caller's ASSERT_NE.
        return settled(window.findChild<HotspotDialog*>());
    }
    HotspotDialog* settled(HotspotDialog* dialog)
    {
        if (dialog == nullptr) return nullptr;
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Loading ends in one of two ways: the canvas has its picture, or the note no
                // longer begins with 正在 ("in progress") and tells a failure instead. Waiting for
                // the picture alone would use up the whole 20 seconds for each address that cannot
                // load.
                return dialog->canvas()->hasPicture() ||
                       !dialog->pictureNote()->text().startsWith(QStringLiteral("正在"));
            },
            20000));
        // After a timeout the dialog is still returned: the failure is recorded, but the caller
        // goes on.
        return dialog;
    }

    // A drag on the canvas between two points of the picture.
    static void drag(HotspotCanvas* canvas, QPoint from, QPoint to)
    {
        // Tests speak in picture pixels, the mouse in canvas pixels. At the scale of 0.8, picture
        // point 300,150 lies at 240,120 on the canvas.
        const QPoint start = canvas->canvasPoint(from);
        const QPoint end = canvas->canvasPoint(to);
        QTest::mousePress(canvas, Qt::LeftButton, {}, start);
        // A stop halfway makes the canvas handle a drag in progress; the expected rectangles
        // depend on the end point only.
        QTest::mouseMove(canvas, (start + end) / 2);
        QTest::mouseMove(canvas, end);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, end);
    }
    // ASSERT_NE needs a function returning void, and its failure leaves only this helper, not the
    // test that called it.
    static void finish(HotspotDialog* dialog, QDialogButtonBox::StandardButton button)
    {
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(button), Qt::LeftButton);
    }

    // The module id holds the generation time: "zova20261213235959" -> "2026-12-13 23:59:59".
    static QString generationTime(const QString& module)
    {
        const QRegularExpressionMatch id =
            QRegularExpression(QStringLiteral("zova(\\d{4})(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)(\\d\\d)")).match(module);
        // Without an id the result is empty, and the assembler is then started with an empty time.
        return id.hasMatch() ? QStringLiteral("%1-%2-%3 %4:%5:%6")
                                   .arg(id.captured(1), id.captured(2), id.captured(3), id.captured(4), id.captured(5),
                                        id.captured(6))
                             : QString();
    }

    QTemporaryDir folder;
    PictureServer server;
    // Declared last and so destroyed first, while the picture server and the folder still exist.
    MainWindow window;
};

// One dialog is taken through a chain of mouse and key steps, its list is edited, and OK, undo,
// redo and Cancel are checked against the document. The resulting hotspots then go through the
// saved file and the assembler, so the last part depends on the first.
TEST_F(HotspotDialogTest, DrawMoveResizeNudgeAndDeleteThenOkIsOneUndoStep)
{
    QUndoStack& stack = window.editHistory().stack();
    HotspotDialog* dialog = openDialog(1);
    ASSERT_NE(dialog, nullptr);
    HotspotCanvas* canvas = dialog->canvas();
    EXPECT_TRUE(canvas->hasPicture()) << dialog->pictureNote()->text().toStdString();
    EXPECT_EQ(dialog->groupIndex(), 1);
    EXPECT_EQ(canvas->size(), QSize(800, 240));
    // Bound once, before anything is drawn: the loop below needs hotspots() to refer to the
    // canvas's own list, since a copy would stay empty.
    const Spots& spots = canvas->hotspots();

    // Each step with the rectangles it leaves.
    const struct {
        const char* name;
        std::function<void()> act;
        Spots expected;
    } steps[] = {
        {"drawn",
         [&] {
             // Sizes are plain differences of the two points: 300 - 100 = 200 wide, 150 - 50 = 100
             // high.
             drag(canvas, {100, 50}, {300, 150});
         },
         {at(100, 50, 200, 100)}},
        {"moved by its inside",
         [&] {
             drag(canvas, {200, 100}, {300, 100});
         },
         {at(200, 50, 200, 100)}},
        {"moved past the right edge stops there",
         [&] {
             // The shift of 700 would put the left edge at 900 and the right one at 1100. The move
             // stops at 1000 - 200 = 800 and the size is kept.
             drag(canvas, {300, 100}, {1000, 100});
         },
         {at(800, 50, 200, 100)}},
        {"top-left handle",
         [&] {
             // The opposite corner 1000,150 stays fixed, so the new size is 1000 - 700 = 300 by
             // 150 - 0 = 150.
             drag(canvas, {800, 50}, {700, 0});
         },
         {at(700, 0, 300, 150)}},
        {"bottom-right handle beyond the picture",
         [&] {
             drag(canvas, {1000, 150}, {1000, 300});
         },
         {at(700, 0, 300, 300)}},
        {"drawn backwards from bottom right",
         [&] {
             // The smaller coordinates become the corner, whichever way the mouse went. The new
             // spot is appended and selected, which the key steps after it rely on.
             drag(canvas, {110, 60}, {10, 10});
         },
         {at(700, 0, 300, 300), at(10, 10, 100, 50)}},
        {"Left", [&] { QTest::keyClick(canvas, Qt::Key_Left); }, {at(700, 0, 300, 300), at(9, 10, 100, 50)}},
        {"Shift+Left stops at the edge",
         [&] { QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier); },
         {at(700, 0, 300, 300), at(0, 10, 100, 50)}},
        {"Shift+Down",
         [&] { QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier); },
         {at(700, 0, 300, 300), at(0, 20, 100, 50)}},
        {"Right and Up",
         [&] {
             // A plain arrow key moves by 1 pixel, with Shift by 10. Shift+Left from 9 would have
             // given -1 and stopped at 0; here x goes from 0 to 1 and y from 20 to 19.
             QTest::keyClick(canvas, Qt::Key_Right);
             QTest::keyClick(canvas, Qt::Key_Up);
         },
         {at(700, 0, 300, 300), at(1, 19, 100, 50)}},
        {"a click on empty picture draws nothing",
         [&] {
             // The point 400,250 lies in neither rectangle, so the click clears the selection; the
             // next step needs that.
             QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->canvasPoint({400, 250}));
         },
         {at(700, 0, 300, 300), at(1, 19, 100, 50)}},
        {"keys without a selection move nothing",
         [&] { QTest::keyClick(canvas, Qt::Key_Left); },
         {at(700, 0, 300, 300), at(1, 19, 100, 50)}},
        {"a click inside selects, Delete removes",
         [&] {
             // The point 800,200 is inside the first spot (700 to 1000 by 0 to 300). Its removal
             // moves the other spot to index 0.
             QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->canvasPoint({800, 200}));
             QTest::keyClick(canvas, Qt::Key_Delete);
         },
         {at(1, 19, 100, 50)}},
        {"drawn again",
         [&] {
             drag(canvas, {500, 100}, {600, 200});
         },
         {at(1, 19, 100, 50), at(500, 100, 100, 100)}},
    };
    // Each step starts from what the one before left, so one failure can make the later ones fail
    // too, and a step put in between changes the expected lists after it.
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(spots, step.expected) << step.name;
        EXPECT_EQ(dialog->list()->rowCount(), step.expected.size()) << step.name;
    }
    EXPECT_EQ(canvas->selected(), 1);
    EXPECT_EQ(dialog->list()->item(1, HotspotDialog::kPlaceColumn)->text(), QStringLiteral("500,100  100×100"));
    // Nothing reaches the document before OK.
    EXPECT_TRUE(window.document().group(1).hotspots.isEmpty());

    // The link typed into the list, the title set there.
    QTableWidget* list = dialog->list();
    list->setFocus();
    list->setCurrentCell(0, HotspotDialog::kLinkColumn);
    list->editItem(list->item(0, HotspotDialog::kLinkColumn));
    // The cell's editor is a widget the table creates for the edit, so it is reached through the
    // focus; the cast gives null if no line edit has it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("https://shop.example/one"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The list takes what was typed from its event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return list->item(0, HotspotDialog::kLinkColumn)->text() == QStringLiteral("https://shop.example/one");
    }));
    list->item(1, HotspotDialog::kTitleColumn)->setText(QStringLiteral("新品"));
    list->item(1, HotspotDialog::kLinkColumn)->setText(QStringLiteral("https://shop.example/二"));

    // Setting up the window may already have left undo steps, so the count is compared with this
    // one and not with zero.
    const int steps_before = stack.count();
    finish(dialog, QDialogButtonBox::Ok);
    const Spots expected{{1, 19, 100, 50, QStringLiteral("https://shop.example/one"), QString()},
                         {500, 100, 100, 100, QStringLiteral("https://shop.example/二"), QStringLiteral("新品")}};
    EXPECT_EQ(window.document().group(1).hotspots, expected);
    EXPECT_TRUE(window.document().group(0).hotspots.isEmpty());
    EXPECT_EQ(stack.count(), steps_before + 1);
    window.editHistory().undo();
    EXPECT_TRUE(window.document().group(1).hotspots.isEmpty());
    window.editHistory().redo();
    EXPECT_EQ(window.document().group(1).hotspots, expected);

    // Opened again it shows them; what Cancel leaves behind changes nothing.
    dialog = openDialog(1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->hotspots(), expected);
    EXPECT_EQ(dialog->list()->item(1, HotspotDialog::kTitleColumn)->text(), QStringLiteral("新品"));
    // This adds a third spot and the deletion below takes away the first, so the size is 2 again
    // although the content differs from what was opened.
    drag(dialog->canvas(), {700, 10}, {900, 90});
    dialog->canvas()->select(0);
    QTest::keyClick(dialog->canvas(), Qt::Key_Delete);
    EXPECT_EQ(dialog->hotspots().size(), 2);
    finish(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(window.document().group(1).hotspots, expected);
    EXPECT_EQ(stack.count(), steps_before + 1);

    // The saved file through the assembler gives what the window copies, hotspots and all.
    const QString file = folder.filePath(QStringLiteral("drawn.json"));
    {
        BoxScript silent;
        ASSERT_TRUE(saveSettingsFile(window, file));
    }
    // A known text in the clipboard makes a generation that copies nothing fail the checks below.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    {
        BoxScript script({Answer::Ok});
        generateAndCopy(window);
        ASSERT_EQ(script.seen.size(), 1u);
    }
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("https://shop.example/one")));
    EXPECT_TRUE(copied.contains(QStringLiteral("新品")));
    QProcess assembler;
    // The module id contains the time of generation, so the assembler is given the time read from
    // the copied module; with its own clock the two outputs would differ.
    assembler.start(QStringLiteral(ZOVA_ASSEMBLE_PATH),
                    {QStringLiteral("--settings"), file, QStringLiteral("--templates"), kTemplates,
                     QStringLiteral("--time"), generationTime(copied)});
    ASSERT_TRUE(assembler.waitForFinished(60000));
    EXPECT_EQ(assembler.exitCode(), 0) << assembler.readAllStandardError().toStdString();
    // The copied text is turned back into GBK bytes, so the comparison is byte for byte with what
    // the assembler writes.
    EXPECT_EQ(assembler.readAllStandardOutput(), QByteArray::fromStdString(fromQString(copied).bytes()));
}

// From the row's menu too; a picture that cannot be shown is told, and the rectangles and
// the list can still be edited. The group's count of hotspots has its cap.
TEST_F(HotspotDialogTest, PictureThatCannotBeShownIsToldAndTheListStaysEditable)
{
    const struct {
        const char* name;
        QString address;
        QString told;
    } table[] = {
        {"not found", server.url("/missing.png"), QStringLiteral("找不到图片：服务器回答 404")},
        {"not a picture", server.url("/page.html"), QStringLiteral("这个地址不是图片")},
        {"no web address", QStringLiteral("img/banner.jpg"), QStringLiteral("图片地址不是网址")},
        {"empty", QString(), QStringLiteral("还没有填写图片地址")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        window.groupList().row(1).pictureBox->setText(row.address);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    window.groupList().row(1).linkBox->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(window.groupList().row(1).linkBox, &menuEvent);
        // The menu is found by its object name while it is still open, so showing it must not
        // block sendEvent.
        auto* menu = window.findChild<QMenu*>(QStringLiteral("groupRowMenu"));
        ASSERT_NE(menu, nullptr);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("编辑热区")) entry = action;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::ALT | Qt::Key_H));
        entry->trigger();
        menu->close();
        // Triggering the entry directly leaves the menu in place. It is deleted here so that the
        // next row's search by name finds the new menu and not this one.
        delete menu;
        HotspotDialog* dialog = settled(window.findChild<HotspotDialog*>());
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->canvas()->hasPicture());
        EXPECT_TRUE(dialog->pictureNote()->isVisible());
        EXPECT_TRUE(dialog->pictureNote()->text().contains(row.told)) << dialog->pictureNote()->text().toStdString();
        // (A point at the canvas's origin would be taken as its centre by the test library.)
        drag(dialog->canvas(), {0, 5}, {50, 55});
        ASSERT_EQ(dialog->list()->rowCount(), 1);
        dialog->list()->item(0, HotspotDialog::kLinkColumn)->setText(QStringLiteral("l.html"));
        finish(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(window.document().group(1).hotspots, (Spots{{0, 5, 50, 50, QStringLiteral("l.html"), QString()}}));
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.findChild<HotspotDialog*>() == nullptr; }));
        // The next row expects exactly one spot after its drag; the one accepted here would make
        // it two.
        window.document().setHotspots(1, {});
    }

    // Twenty at most: a drag beyond them draws nothing and says why.
    Spots full;
    // The spots cover x from 0 to 195 and y from 0 to 5, so the drag from 300,100 starts on empty
    // picture and would draw a new one if the cap allowed it.
    for (int i = 0; i < 20; ++i)
        full.append(at(i * 10, 0, 5, 5));
    window.document().setHotspots(1, full);
    HotspotDialog* dialog = openDialog(1);
    ASSERT_NE(dialog, nullptr);
    drag(dialog->canvas(), {300, 100}, {400, 200});
    EXPECT_EQ(dialog->hotspots(), full);
    EXPECT_TRUE(dialog->pictureNote()->text().contains(QStringLiteral("最多只能有20个热区")));
    finish(dialog, QDialogButtonBox::Cancel);
}

}  // namespace
}  // namespace zova
