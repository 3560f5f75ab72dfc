// The input checks and the generate-and-copy command, with their message boxes.
#include "shell/generate_command.h"
#include "editor/image_group_list.h"
#include "editor/main_window.h"
#include "generator/assembly.h"
#include "generator/template_set.h"
#include "support/box_script.h"
#include "text/charset.h"
#include "text/qt_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxScript;

// The expected texts are written out here and compared whole, so a change of wording in the
// program, even of a line break, has to be made here too.
const QString kNeedCode = QStringLiteral("请先填写好自己的代码再生成全屏代码！");
const QString kSizeWarning = QStringLiteral(
    "请检查模块宽度或模块高度是否填写正确，如果模块宽度小于990px就不需要用到此功能哦！\r\n"
    "点击确定返回修改，点击取消继续生成代码！");
const QString kCopied = QStringLiteral("京东全屏模块代码生成并复制成功！请直接粘贴到您的京东店铺990自定义模块中使用！");
const QString kNotLoaded = QStringLiteral("模板尚未加载完成，请稍后再试！");
// SetUp puts this on the clipboard. A test that still finds it there after the command knows that
// nothing was copied.
const QString kSentinel = QStringLiteral("clipboard before the command");

// A small template set whose placeholders show what was filled in.
std::shared_ptr<const TemplateSet> knownTemplates()
{
    // The first text frames the module and the second is repeated inside it for added groups. The
    // first group goes into the numbered placeholders, so with two groups the region between the
    // bars holds one slide, that of the second group. The "lunbo" after "id=zova" gives way to the
    // 14 digits of the generation time, which the clipboard check reads back.
    return std::make_shared<const TemplateSet>(TemplateSet{
        utf8ToLocal("card w=海报宽度 h=海报高度 colour=默认色 first={图片地址1}[链接地址1] id=zovalunbo |轮播图区域|"),
        utf8ToLocal("<slide {图片地址}[链接地址]>"),
        utf8ToLocal("thumb w=海报宽度 |轮播图区域|控制柄区域"),
        utf8ToLocal("<thumb {图片地址}>"),
    });
}

// Each test gets a window of its own, but the published template set and the clipboard are shared
// by the whole process. SetUp therefore sets both again, and TearDown withdraws the set so that no
// later test starts with it.
class GenerateCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Bound as the program binds it.
        QObject::connect(&window, &MainWindow::generateClicked, &window, [this] { generateAndCopy(window); });
        publishTemplateSet(knownTemplates());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QGuiApplication::clipboard()->setText(kSentinel);
    }
    void TearDown() override { publishTemplateSet(nullptr); }

    void setText(const char* name, const QString& text)
    {
        QLineEdit* box = window.findChild<QLineEdit*>(QString::fromUtf8(name));
        // A failed assertion here leaves this helper only, before the null pointer is used. The
        // calling test is marked as failed but runs on.
        ASSERT_NE(box, nullptr) << name;
        box->setText(text);
    }
    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    // The module text the clipboard must hold: the generation time is one of the seconds
    // the command ran in (a command that waits for answers to its boxes may span several).
    bool clipboardHoldsModuleOf(const CarouselSettings& settings, const DateTime& before, const DateTime& after) const
    {
        const QString held = clipboard();
        // Tuples compare from the year down to the second, so 23:59:59 on the last day of a year
        // still counts as earlier than 00:00:00 on the next day.
        const auto stamp = [](const DateTime& t) {
            return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
        };
        const qsizetype at = held.indexOf(QStringLiteral("id=zova"));
        if (at < 0) return false;
        // "id=zova" is 7 characters long, so the digits start at `at + 7`. For example
        // 20240305140709 is cut into 2024-03-05 14:07:09 for the parser.
        const QString digits = held.mid(at + 7, 14);
        const std::optional<DateTime> moment =
            parseDateTime(QStringLiteral("%1-%2-%3 %4:%5:%6")
                              .arg(digits.mid(0, 4), digits.mid(4, 2), digits.mid(6, 2), digits.mid(8, 2),
                                   digits.mid(10, 2), digits.mid(12, 2))
                              .toStdString());
        // The moment is tested first, since the other terms dereference it. The time found in the
        // text is used to assemble the expected text again, which makes an exact comparison
        // possible; the range check is what keeps a wrong time from confirming itself.
        return moment && stamp(before) <= stamp(*moment) && stamp(*moment) <= stamp(after) &&
               held == toQString(assembleModuleText(settings, *knownTemplates(), *moment));
    }

    MainWindow window;
};

TEST_F(GenerateCommandTest, InputChecks)
{
    // With this text in the picture box the command must act as if the box were empty.
    const QString hint = QStringLiteral("代码框，请把你的模块代码粘贴到这里！");
    // The rows fix the limits from both sides: width 990 warns and 991 passes, height 10 warns and
    // 11 passes, and an empty size counts as too small. On the size warning OK means going back,
    // so `proceed` is false for OK and true for Cancel or a closed box. The missing address has no
    // such way on: it stops the command however its box is closed.
    const struct {
        const char* name;
        QString picture, width, height;
        std::deque<Answer> answers;
        std::vector<QString> shown;
        bool proceed;
    } table[] = {
        {"defaults pass", "img.example/a.jpg", "1920", "400", {}, {}, true},
        {"empty address", "", "1920", "400", {Answer::Ok}, {kNeedCode}, false},
        {"hint text", hint, "1920", "400", {Answer::Ok}, {kNeedCode}, false},
        {"hint text closed", hint, "1920", "400", {Answer::Close}, {kNeedCode}, false},
        {"a blank is an address", " ", "1920", "400", {}, {}, true},
        {"width 990 OK", "x", "990", "400", {Answer::Ok}, {kSizeWarning}, false},
        {"width 990 Cancel", "x", "990", "400", {Answer::Cancel}, {kSizeWarning}, true},
        {"width 990 closed", "x", "990", "400", {Answer::Close}, {kSizeWarning}, true},
        {"width 991 passes", "x", "991", "11", {}, {}, true},
        {"height 10", "x", "991", "10", {Answer::Ok}, {kSizeWarning}, false},
        {"empty width", "x", "", "400", {Answer::Ok}, {kSizeWarning}, false},
        {"empty height", "x", "1920", "", {Answer::Cancel}, {kSizeWarning}, true},
        // The address is checked before the size: one box only.
        {"both wrong", "", "0", "0", {Answer::Ok}, {kNeedCode}, false},
    };
    for (const auto& row : table) {
        setText("编辑框_图片1", row.picture);
        setText("编辑框_海报宽度", row.width);
        setText("编辑框_高度", row.height);
        // The answers must be ready before the call, because the check returns only after its
        // boxes have been answered.
        BoxScript script(row.answers);
        EXPECT_EQ(checkGenerationInputs(window), row.proceed) << row.name;
        // Stops the test on a different count, as the loop below indexes `seen` by the expected
        // texts.
        ASSERT_EQ(script.seen.size(), row.shown.size()) << row.name;
        for (size_t i = 0; i < row.shown.size(); ++i) {
            const auto& seen = script.seen[i];
            EXPECT_EQ(seen.text, row.shown[i]) << row.name;
            if (seen.text == kSizeWarning) {
                EXPECT_EQ(seen.icon, QMessageBox::Critical) << row.name;
                EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel) << row.name;
            } else {
                EXPECT_EQ(seen.icon, QMessageBox::NoIcon) << row.name;
                // `Ok` alone is a plain enum value, while `Ok | Cancel` above already has the
                // flags type; hence the explicit conversion.
                EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok)) << row.name;
            }
            EXPECT_EQ(seen.title, QString()) << row.name;
        }
    }
}

TEST_F(GenerateCommandTest, ClickCopiesTheModuleTextOfWhatWasTyped)
{
    window.groupList().addGroup();
    // Rows count from 0, so this is the second group. The Chinese character in the address also
    // has to survive the conversion to the local charset and back.
    window.groupList().row(1).pictureBox->setText(QStringLiteral("http://img.example/二.jpg"));
    setText("编辑框_链接1", QStringLiteral("http://shop.example/1"));
    setText("编辑框_海报宽度", QStringLiteral("1500"));
    // The trailing blank is deliberate: it must reach the output unchanged, which is why two
    // blanks follow #123 in the text expected below.
    setText("编辑框_默认色", QStringLiteral("#123 "));
    // Read before the click, to serve both as input for the expected module text and as the state
    // the window must still have afterwards.
    const CarouselSettings settings = window.readCarouselSettings();
    ASSERT_EQ(settings.groups.size(), 2u);

    BoxScript script({Answer::Ok});
    const DateTime before = currentLocalDateTime();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
    const DateTime after = currentLocalDateTime();

    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, kCopied);
    EXPECT_EQ(script.seen[0].icon, QMessageBox::NoIcon);
    EXPECT_TRUE(clipboardHoldsModuleOf(settings, before, after)) << clipboard().toStdString();
    // The check above uses the program's own assembly for the expected text. This one and the next
    // spell the result out by hand, so an error in the assembly itself shows up too.
    EXPECT_TRUE(clipboard().startsWith(QStringLiteral("card w=1500 h=400 colour=#123  first={") +
                                       QString::fromLatin1(kDefaultPictureAddress) +
                                       QStringLiteral("}[http://shop.example/1] id=zova20")))
        << clipboard().toStdString();
    // The added group was made while the first link box was still empty.
    EXPECT_TRUE(clipboard().endsWith(QStringLiteral("|<slide {http://img.example/二.jpg}[]>|")));
    // The command leaves the window as it was.
    EXPECT_EQ(window.readCarouselSettings(), settings);
}

TEST_F(GenerateCommandTest, CancelOnTheSizeWarningStillCopies)
{
    setText("编辑框_海报宽度", QStringLiteral("990"));
    const CarouselSettings settings = window.readCarouselSettings();
    // Answers are used in order: Cancel for the size warning, then OK for the message that the
    // code was copied.
    BoxScript script({Answer::Cancel, Answer::Ok});
    const DateTime before = currentLocalDateTime();
    generateAndCopy(window);
    const DateTime after = currentLocalDateTime();
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(script.seen[0].text, kSizeWarning);
    EXPECT_EQ(script.seen[1].text, kCopied);
    EXPECT_TRUE(clipboardHoldsModuleOf(settings, before, after)) << clipboard().toStdString();
}

TEST_F(GenerateCommandTest, StoppedCommandsLeaveTheClipboardAlone)
{
    {
        setText("编辑框_海报宽度", QStringLiteral("990"));
        BoxScript script({Answer::Ok});
        generateAndCopy(window);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0].text, kSizeWarning);
        EXPECT_EQ(clipboard(), kSentinel);
    }
    {
        // After the clear command the first address is empty.
        setText("编辑框_海报宽度", QStringLiteral("1920"));
        window.groupList().clearAddresses();
        BoxScript script({Answer::Ok});
        generateAndCopy(window);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0].text, kNeedCode);
        EXPECT_EQ(clipboard(), kSentinel);
    }
}

// While no template set has arrived the command says so instead of copying an empty text.
TEST_F(GenerateCommandTest, EmptyTemplateSetIsReported)
{
    // Takes back the set that SetUp published. The window's default inputs pass the checks, so the
    // one box seen is about the templates.
    publishTemplateSet(nullptr);
    BoxScript script({Answer::Ok});
    generateAndCopy(window);
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].text, kNotLoaded);
    EXPECT_EQ(script.seen[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(clipboard(), kSentinel);
}

// A group with hotspots and a template set without their place (an older download): both
// commands ask first; OK goes on without them, Cancel or closing the box goes back. Without
// hotspots, or with a set that has their place, nothing is asked.
TEST_F(GenerateCommandTest, HotspotsTheTemplatesCannotHoldAreAskedAbout)
{
    const QString question =
        QStringLiteral("当前模板不支持热区，生成的代码中将没有热区。\n点击确定继续，点击取消返回修改。");
    const auto withPlace = std::make_shared<const TemplateSet>(TemplateSet{
        utf8ToLocal("card id=zovalunbo 热区1 |轮播图区域|"), utf8ToLocal("<slide {图片地址}[链接地址] 热区>"),
        utf8ToLocal("thumb 热区1 |轮播图区域|控制柄区域"), utf8ToLocal("<thumb {图片地址}>")});
    // The table rests on these two facts; if either failed, its rows would no longer tell the two
    // cases apart.
    ASSERT_TRUE(templateSetHasHotspots(*withPlace));
    ASSERT_FALSE(templateSetHasHotspots(*knownTemplates()));
    const struct {
        const char* name;
        bool hotspots;
        bool placeForThem;
        Answer answer;
        bool asked;
        bool copied;
    } table[] = {
        {"OK goes on", true, false, Answer::Ok, true, true},
        {"Cancel goes back", true, false, Answer::Cancel, true, false},
        {"closing goes back", true, false, Answer::Close, true, false},
        {"a set with their place", true, true, Answer::Ok, false, true},
        {"no hotspots", false, false, Answer::Ok, false, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        publishTemplateSet(row.placeForThem ? withPlace : knownTemplates());
        // The window is shared by all rows, so a row without hotspots has to clear those of the
        // row before it.
        window.document().setHotspots(
            0, row.hotspots ? QVector<CarouselDocument::Hotspot>{{10, 20, 30, 40, QStringLiteral("h.html"), QString()}}
                            : QVector<CarouselDocument::Hotspot>{});
        // Without this, the text copied by an earlier row would pass for a copy made by this one.
        QGuiApplication::clipboard()->setText(kSentinel);
        {
            // The second answer is for the message after copying. A row that is not asked uses its
            // own OK for that message, and a row that goes back leaves the second answer unused.
            BoxScript script({row.answer, Answer::Ok});
            generateAndCopy(window);
            // "OK goes on" sees 1 + 1 = 2 boxes, "Cancel goes back" 1 + 0, and "no hotspots" 0 +
            // 1.
            ASSERT_EQ(script.seen.size(), (row.asked ? 1u : 0u) + (row.copied ? 1u : 0u));
            if (row.asked) {
                EXPECT_EQ(script.seen[0].text, question);
                EXPECT_EQ(script.seen[0].icon, QMessageBox::Question);
                EXPECT_EQ(script.seen[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
            }
            EXPECT_EQ(clipboard() != kSentinel, row.copied);
            // The hotspot's address must appear only where the set has a place for it; after "OK
            // goes on" the text is copied without it.
            EXPECT_EQ(clipboard().contains(QStringLiteral("h.html")), row.copied && row.placeForThem);
        }
        // The preview's opening asks the same.
        BoxScript script({row.answer});
        // No message about copying follows here, so one answer is enough. The result is empty when
        // the user goes back, which makes `copied` the right expectation here as well.
        EXPECT_EQ(takeModuleInputs(window).has_value(), row.copied);
        EXPECT_EQ(script.seen.size(), row.asked ? 1u : 0u);
    }
}

}  // namespace
}  // namespace zova
