// The preview command of a build without the browser engine: the composed page goes to a
// file that the system's browser is asked to open (a stand-in records the request).
#include "open_recorder.h"
#include "support/box_script.h"
#include "editor/main_window.h"
#include "generator/assembly.h"
#include "generator/template_set.h"
#include "preview/preview_page.h"
#include "shell/preview_command.h"
#include "text/charset.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxScript;
using testing::OpenRecorder;

std::shared_ptr<const TemplateSet> knownTemplates()
{
    return std::make_shared<const TemplateSet>(TemplateSet{
        utf8ToLocal("card w=海报宽度 first={图片地址1}[链接地址1] id=zovalunbo |轮播图区域|"),
        utf8ToLocal("<slide {图片地址}[链接地址]>"),
        utf8ToLocal("thumb |轮播图区域|控制柄区域"),
        utf8ToLocal("<thumb {图片地址}>"),
    });
}

QByteArray bytesOf(const Text& text) { return QByteArray(text.bytes().data(), qsizetype(text.bytes().size())); }

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PreviewInBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QObject::connect(&window, &MainWindow::previewClicked, &window, [this] { runPreviewCommand(window); });
        publishTemplateSet(knownTemplates());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QGuiApplication::clipboard()->setText(QStringLiteral("clipboard before the preview"));
        previewPageText = Text();
    }
    void TearDown() override { publishTemplateSet(nullptr); }

    void setText(const char* name, const QString& text)
    {
        QLineEdit* box = window.findChild<QLineEdit*>(QString::fromUtf8(name));
        ASSERT_NE(box, nullptr) << name;
        box->setText(text);
    }
    void clickPreview() { QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_预览效果")), Qt::LeftButton); }

    MainWindow window;
    OpenRecorder browser;
};

TEST_F(PreviewInBrowserTest, TheBrowserOpensTheComposedPageOfWhatWasTyped)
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
    ASSERT_TRUE(browser.opened.front().isLocalFile());
    const QByteArray page = contentsOf(browser.opened.front().toLocalFile());
    // The same text the engine's window would show: the stored page around the module
    // assembled at one of the seconds the command ran in.
    EXPECT_EQ(page, bytesOf(previewPageText));
    const QByteArray atBefore = bytesOf(composePreviewPage(assembleModuleText(settings, *knownTemplates(), before)));
    const QByteArray atAfter = bytesOf(composePreviewPage(assembleModuleText(settings, *knownTemplates(), after)));
    EXPECT_TRUE(page == atBefore || page == atAfter) << page.size() << " bytes";
    EXPECT_TRUE(page.contains(bytesOf(utf8ToLocal("first={"))));
    EXPECT_FALSE(page.contains(kPreviewMarker));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clipboard before the preview"));
}

TEST_F(PreviewInBrowserTest, TheInputChecksStopItBeforeAnyFile)
{
    // OK on the size warning goes back to the window: no page, no request.
    setText("编辑框_海报宽度", QStringLiteral("990"));
    {
        BoxScript script({Answer::Ok});
        clickPreview();
        ASSERT_EQ(script.seen.size(), 1u);
        EXPECT_TRUE(script.seen[0].text.startsWith(QStringLiteral("请检查模块宽度或模块高度是否填写正确")));
        EXPECT_TRUE(browser.opened.isEmpty());
        EXPECT_TRUE(previewPageText.bytes().empty());
    }

    // Cancel goes on: the page opens all the same.
    BoxScript goOn({Answer::Cancel});
    clickPreview();
    ASSERT_EQ(goOn.seen.size(), 1u);
    EXPECT_EQ(browser.opened.size(), 1);
}

}  // namespace
}  // namespace zova
