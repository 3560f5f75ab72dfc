// The preview command of a build without the browser engine: the live preview that the
// program serves on 127.0.0.1, its address handed to the system's browser (a stand-in
// records the request), read back with an HTTP client as a browser reads it.
#include "document/carousel_document.h"
#include "editor/main_window.h"
#include "generator/assembly.h"
#include "generator/template_set.h"
#include "open_recorder.h"
#include "preview/live_preview_server.h"
#include "preview/preview_page.h"
#include "shell/live_preview_in_browser.h"
#include "shell/preview_command.h"
#include "shell/program_run.h"
#include "support/box_script.h"
#include "support/event_stream.h"
#include "text/charset.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxScript;
using testing::OpenRecorder;
using testing::Stream;

std::shared_ptr<const TemplateSet> knownTemplates()
{
    return std::make_shared<const TemplateSet>(TemplateSet{
        utf8ToLocal("card w=海报宽度 first={图片地址1}[链接地址1] id=zovalunbo |轮播图区域|"),
        utf8ToLocal("<slide {图片地址}[链接地址]>"),
        utf8ToLocal("thumb |轮播图区域|控制柄区域"),
        utf8ToLocal("<thumb {图片地址}>"),
    });
}

class PreviewInBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&window, &MainWindow::previewClicked, &window, [this] { runPreviewCommand(run, window); });
        QObject::connect(&window.document(), &CarouselDocument::changed, &window,
                         [this] { scheduleLivePreview(run, window); });
        publishTemplateSet(knownTemplates());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before the preview"));
    }
    void TearDown() override { publishTemplateSet(nullptr); }

    void setText(const char* name, const QString& text)
    {
        QLineEdit* box = window.findChild<QLineEdit*>(QString::fromUtf8(name));
        ASSERT_NE(box, nullptr) << name;
        box->setText(text);
    }
    void clickPreview()
    {
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_预览效果")), Qt::LeftButton);
    }

    ProgramRun run;
    MainWindow window;
    OpenRecorder browser;
};

TEST_F(PreviewInBrowserTest, TheBrowserOpensTheServedPageAndEveryStreamFollowsTheTyping)
{
    setText("编辑框_海报宽度", QStringLiteral("1500"));
    setText("编辑框_链接1", QStringLiteral("http://shop.example/预览"));
    const CarouselSettings settings = window.readCarouselSettings();

    BoxScript script;
    const DateTime before = currentLocalDateTime();
    clickPreview();
    const DateTime after = currentLocalDateTime();

    EXPECT_TRUE(script.seen.empty()) << "a box: " << script.seen.front().text.toStdString();
    ASSERT_EQ(browser.opened.size(), 1);
    const QUrl address = browser.opened.front();
    ASSERT_EQ(address.scheme(), QStringLiteral("http"));
    ASSERT_EQ(address.host(), QStringLiteral("127.0.0.1"));
    const QString token = address.path().section(QLatin1Char('/'), 1, 1);
    ASSERT_EQ(token.size(), 32);

    httplib::Client client(std::string("127.0.0.1"), address.port());
    auto page = client.Get(address.path().toStdString().c_str());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    // The same text the engine's window would show: the stored page around the module
    // assembled at one of the seconds the command ran in, the preview's script after it.
    const std::string composed(run.previewPage().view());
    ASSERT_GT(page->body.size(), composed.size());
    EXPECT_EQ(page->body.substr(0, composed.size()), composed);
    const std::string atBefore(composePreviewPage(assembleModuleText(settings, *knownTemplates(), before)).view());
    const std::string atAfter(composePreviewPage(assembleModuleText(settings, *knownTemplates(), after)).view());
    EXPECT_TRUE(composed == atBefore || composed == atAfter);
    EXPECT_NE(composed.find(std::string(utf8ToLocal("first={").view())), std::string::npos);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before the preview"));

    // Two pages open at the address: both follow the typing, in UTF-8.
    const std::string events = address.path().toStdString() + "events?after=1";
    Stream one(address.port(), events), two(address.port(), events);
    ASSERT_TRUE(one.waitFor("retry: "));
    ASSERT_TRUE(two.waitFor("retry: "));
    setText("编辑框_链接1", QStringLiteral("http://shop.example/跟随"));
    const std::string followed = "[http://shop.example/跟随]";
    ASSERT_TRUE(QTest::qWaitFor([&] { return one.holds(followed) && two.holds(followed); }, 60000))
        << one.text().substr(0, 300);

    // A width the checks refuse leaves the module shown; the next good one goes out.
    setText("编辑框_海报宽度", QStringLiteral("990"));
    setText("编辑框_海报宽度", QStringLiteral("1200"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return one.holds("w=1200 ") && two.holds("w=1200 "); }, 60000));
    EXPECT_FALSE(one.holds("w=990 "));
    EXPECT_FALSE(two.holds("w=990 "));

    // A later click opens the same address again.
    clickPreview();
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened.back(), address);
}

TEST_F(PreviewInBrowserTest, TheInputChecksStopItBeforeAnyRequest)
{
    // OK on the size warning goes back to the window: no page, no request.
    setText("编辑框_海报宽度", QStringLiteral("990"));
    {
        BoxScript script({Answer::Ok});
        clickPreview();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].text.startsWith(QStringLiteral("请检查模块宽度或模块高度是否填写正确")));
        EXPECT_TRUE(browser.opened.isEmpty());
        EXPECT_TRUE(run.previewPage().bytes().empty());
    }

    // Cancel goes on: the page opens all the same.
    BoxScript goOn({Answer::Cancel});
    clickPreview();
    ASSERT_EQ(goOn.seen.size(), 1u);
    EXPECT_EQ(browser.opened.size(), 1);
}

#ifndef _WIN32
// Without the stand-in and with nothing on the system that opens web addresses (no xdg-open,
// no browser named in the environment, no desktop), the designer is told so.
TEST(PreviewInBrowserWithoutABrowser, SaysThatTheSystemHasNoBrowser)
{
    QTemporaryDir emptyFolder;
    ASSERT_TRUE(emptyFolder.isValid());
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", emptyFolder.path().toLocal8Bit());
    for (const char* name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
        qunsetenv(name);
    ProgramRun run;
    MainWindow window;
    QObject::connect(&window, &MainWindow::previewClicked, &window, [&] { runPreviewCommand(run, window); });
    publishTemplateSet(knownTemplates());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    {
        BoxScript script;
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_预览效果")), Qt::LeftButton);
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_EQ(script.seen[0].text, QString::fromUtf8(kNoSystemBrowserMessage));
    }
    qputenv("PATH", path);
    publishTemplateSet(nullptr);
}
#endif

}  // namespace
}  // namespace zova
