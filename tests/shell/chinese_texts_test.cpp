// Qt's own texts in Chinese in the real window (the colour dialog, an edit box's context
// menu), the program's boxes reading 确定 and 取消 also without Qt's translations, and
// every message of the program laid out without a lonely word.
#include "editor/colour_picker.h"
#include "editor/main_window.h"
#include "editor/message_box.h"
#include "editor/ui_fonts.h"
#include "preview/browser_sandbox.h"
#include "shell/generate_command.h"
#include "shell/qt_translations.h"
#include "shell/update_notice.h"
#include "shell/update_notice_ui.h"
#include "text/charset.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <functional>

namespace zova {
namespace {

void saveScreenshot(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(ZOVA_ARTIFACT_DIR));
    const QString path = QStringLiteral(ZOVA_ARTIFACT_DIR "/") + name;
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

// Runs `look` on the next modal widget of type T once it shows, then closes it with
// `close`. Polls, so that it also works while the code under test runs a nested loop.
template <typename T>
class WhenShown : public QObject {
public:
    WhenShown(std::function<void(T*)> look, std::function<void(T*)> close)
        : look_(std::move(look)), close_(std::move(close))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
            if (widget == nullptr || !widget->isVisible() || !QTest::qWaitForWindowExposed(widget)) return;
            timer_.stop();
            seen = true;
            look_(widget);
            close_(widget);
        });
        timer_.start(10);
    }
    bool seen = false;

private:
    std::function<void(T*)> look_;
    std::function<void(T*)> close_;
    QTimer timer_;
};

QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts.append(button->text());
    texts.sort();
    return texts;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w != &window && w->testAttribute(Qt::WA_DeleteOnClose)) w->close();
        }
    }
    QLineEdit* box(const char* name) { return window.findChild<QLineEdit*>(QString::fromUtf8(name)); }

    MainWindow window;
};

// No translation in the folder looked at: Qt's own texts stay English, as this test
// checks first (else it would prove nothing), and the program's boxes still read 确定
// and 取消. First in this file: the other tests install the translations for the rest
// of the process.
TEST_F(RealWindow, ProgramBoxesReadChineseWithoutTranslations)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(installQtChineseTranslations(empty.path()), QStringList());
    {
        QMessageBox plain(QMessageBox::NoIcon, QString(), QStringLiteral("x"), QMessageBox::Ok);
        ASSERT_EQ(plain.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
    }

    // The size warning of the generate command.
    box("编辑框_海报宽度")->setText(QStringLiteral("990"));
    QStringList warningButtons;
    WhenShown<QMessageBox> warning(
        [&](QMessageBox* b) {
            warningButtons = buttonTexts(*b);
            saveScreenshot(b, QStringLiteral("size-warning-untranslated.png"));
        },
        [](QMessageBox* b) { b->button(QMessageBox::Ok)->click(); });
    EXPECT_FALSE(checkGenerationInputs(window));  // OK stops
    ASSERT_TRUE(warning.seen);
    EXPECT_EQ(warningButtons, sorted({QStringLiteral("确定"), QStringLiteral("取消")}));

    // A box with OK alone.
    QStringList okOnly;
    WhenShown<QMessageBox> message([&](QMessageBox* b) { okOnly = buttonTexts(*b); },
                                   [](QMessageBox* b) { b->button(QMessageBox::Ok)->click(); });
    EXPECT_TRUE(showMessage(QStringLiteral("亲，不能再删了呢！")));
    ASSERT_TRUE(message.seen);
    EXPECT_EQ(okOnly, QStringList{QStringLiteral("确定")});

    // The update question.
    QMessageBox* question = showUpdateQuestion("http://dl.example/", [](const Text&) {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    EXPECT_EQ(buttonTexts(*question), sorted({QStringLiteral("确定"), QStringLiteral("取消")}));
    question->button(QMessageBox::Cancel)->click();
}

TEST_F(RealWindow, QtTextsReadChinese)
{
    const QStringList installed = installQtChineseTranslations();
    ASSERT_TRUE(installed.contains(QStringLiteral("qtbase_zh_CN"))) << qtTranslationsFolder().toStdString();

    // The colour dialog of the first picker, opened by a click.
    QStringList labels;
    QStringList buttons;
    WhenShown<QColorDialog> dialog(
        [&](QColorDialog* d) {
            for (const QLabel* label : d->findChildren<QLabel*>())
                labels.append(label->text());
            for (const QPushButton* button : d->findChildren<QPushButton*>())
                buttons.append(button->text());
            saveScreenshot(d, QStringLiteral("colour-dialog.png"));
        },
        [](QColorDialog* d) { d->reject(); });
    QTest::mouseClick(window.findChild<ColourPicker*>(QStringLiteral("颜色选择器1")), Qt::LeftButton);
    ASSERT_TRUE(dialog.seen);
    EXPECT_TRUE(labels.contains(QStringLiteral("基本颜色(&B)"))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("HTML(&H)："))) << labels.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("拾取屏幕颜色(&P)"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("确定")) && buttons.contains(QStringLiteral("取消")))
        << buttons.join(u'|').toStdString();

    // The context menu of an edit box, as a right click opens it.
    QLineEdit* width = box("编辑框_海报宽度");
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5), width->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(width, &rightClick);
    QPointer<QMenu> menu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    QStringList items;
    for (const QAction* action : menu->actions())
        items.append(action->text().section(u'\t', 0, 0));
    saveScreenshot(menu, QStringLiteral("context-menu.png"));
    menu->close();
    EXPECT_TRUE(items.contains(QStringLiteral("全选"))) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("粘贴(&P)"))) << items.join(u'|').toStdString();
}

// How many lines `text` takes in the label that shows it, laid out as the label lays it
// out: its font, its width, a break wherever the text carries one.
int shownLines(const QLabel& label, const QString& text)
{
    int lines = 0;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")))) {
        QTextLayout layout(part, label.font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label.contentsRect().width());
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

QLabel* labelShowing(const QMessageBox& box)
{
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() == box.text()) return label;
    }
    return nullptr;
}

// Every message of the program, in a real box with Qt's translations as the program has
// them: each line that the text carries stays one line. Screenshots are left for a look.
TEST(ProgramMessages, EveryMessageKeepsItsLinesWhole)
{
    installQtChineseTranslations();
    const struct {
        const char* name;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
    } messages[] = {
        {"need-code", QStringLiteral("请先填写好自己的代码再生成全屏代码！"), QMessageBox::Ok, QMessageBox::NoIcon},
        {"size-warning",
         QStringLiteral("请检查模块宽度或模块高度是否填写正确，如果模块宽度小于990px就不需要用到此功能哦！\r\n"
                        "点击确定返回修改，点击取消继续生成代码！"),
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Critical},
        {"copied", QStringLiteral("京东全屏模块代码生成并复制成功！请直接粘贴到您的京东店铺990自定义模块中使用！"),
         QMessageBox::Ok, QMessageBox::NoIcon},
        {"not-loaded", QStringLiteral("模板尚未加载完成，请稍后再试！"), QMessageBox::Ok, QMessageBox::NoIcon},
        {"at-most-200", QStringLiteral("最多只能添加200组！"), QMessageBox::Ok, QMessageBox::NoIcon},
        {"cannot-delete", QStringLiteral("亲，不能再删了呢！"), QMessageBox::Ok, QMessageBox::NoIcon},
        {"root-preview", QString::fromUtf8(kRootPreviewMessage), QMessageBox::Ok, QMessageBox::NoIcon},
    };
    auto check = [](const char* name, QMessageBox* box) {
        const QLabel* label = labelShowing(*box);
        ASSERT_NE(label, nullptr) << name;
        const int carried =
            static_cast<int>(box->text().split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n"))).size());
        EXPECT_EQ(shownLines(*label, box->text()), carried) << name;
        EXPECT_TRUE(box->rect().contains(label->geometry())) << name;
        saveScreenshot(box, QStringLiteral("message-%1.png").arg(QLatin1String(name)));
    };
    for (const auto& message : messages) {
        WhenShown<QMessageBox> shown([&](QMessageBox* box) { check(message.name, box); },
                                     [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        showMessage(message.text, message.buttons, message.icon);
        EXPECT_TRUE(shown.seen) << message.name;
    }
    QMessageBox* question = showUpdateQuestion("http://dl.example/", [](const Text&) {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    check("update-question", question);
    question->button(QMessageBox::Cancel)->click();
}

// Longer texts than the program has today: lines that fit stay whole, a line that has to
// wrap is split into parts of about equal width, so that no part is a word or two.
TEST(ProgramMessages, WidthForTextsThatMustWrap)
{
    const struct {
        const char* name;
        std::vector<int> lines;
        int limit;
        int width;
    } cases[] = {
        {"all fit: the widest decides", {300, 520, 90}, 600, 520},
        {"exactly the limit", {600}, 600, 600},
        {"just over: two halves", {610}, 600, 305},
        {"three parts", {1500}, 600, 500},
        // Three lines in all; the first line's two parts as equal as the whole one allows.
        {"a whole line wider than the halves", {700, 450}, 600, 450},
        {"empty text", {}, 600, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageTextWidth(c.lines, c.limit), c.width) << c.name;

    // Whatever the lines, every wrapped line ends with a good share of a line.
    for (const int limit : {200, 333, 600}) {
        for (int first = 50; first < 2000; first += 37) {
            for (const int second : {0, 120, 410, 900}) {
                const std::vector<int> lines{first, second};
                const int width = messageTextWidth(lines, limit);
                ASSERT_LE(width, limit);
                for (const int line : lines) {
                    if (line <= width) continue;
                    const int parts = (line + width - 1) / width;
                    EXPECT_GE(line - (parts - 1) * width, 0.4 * width)
                        << "limit " << limit << " lines " << first << "," << second << " width " << width;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zova

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does it also in runs without a display) needs no window.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    // The boxes and dialogs in the fonts the program gives them.
    zova::applyUiFonts();
    return RUN_ALL_TESTS();
}
