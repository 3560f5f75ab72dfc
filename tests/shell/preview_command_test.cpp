// The preview command, driven through the main window.
#include "support/browser.h"

#include "editor/main_window.h"
#include "generator/assembly.h"
#include "generator/template_set.h"
#include "preview/browser_sandbox.h"
#include "preview/preview_loader.h"
#include "preview/preview_page.h"
#include "shell/generate_command.h"
#include "shell/preview_command.h"
#include "text/qt_text.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>
#include <unistd.h>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxAnswerer;
using testing::runJs;
using testing::waitFor;

const QString kClipboardBefore = QStringLiteral("剪贴板里原有的内容");
const QString kSizeWarning = QStringLiteral("请检查模块宽度或模块高度是否填写正确，如果模块宽度小于990px就不需要用到此功能哦！\r\n"
                                            "点击确定返回修改，点击取消继续生成代码！");

class PreviewCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPreviewPluginFolders({QStringLiteral(ZOVA_PREVIEW_PLUGIN_DIR)});
        closePreview();
        publishTemplateSet(std::make_shared<const TemplateSet>(bundledTemplateSet()));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Local pictures only: the tests run without a network.
        box("编辑框_图片1")->setText(testing::pictureAddress(1920, 400, QColor(200, 80, 40), QStringLiteral("1")));
        box("编辑框_左箭头")->setText(testing::pictureAddress(40, 70, Qt::darkGray, QStringLiteral("<")));
        box("编辑框_右箭头")->setText(testing::pictureAddress(40, 70, Qt::darkGray, QStringLiteral(">")));
        QGuiApplication::clipboard()->setText(kClipboardBefore);
    }
    void TearDown() override
    {
        closePreview();
        publishTemplateSet(std::make_shared<const TemplateSet>(bundledTemplateSet()));
    }

    static void closePreview()
    {
        delete previewWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QLineEdit* box(const char* name) const
    {
        QLineEdit* edit = window.findChild<QLineEdit*>(QString::fromUtf8(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }

    // Runs the command and waits until the page of the window it opened has loaded.
    QWidget* previewAndWait()
    {
        runPreviewCommand(window);
        QWidget* preview = previewWindow();
        if (preview == nullptr)
            return nullptr;
        // The new page's own document, not the one before it, has loaded.
        const QString id = moduleIdOf(previewPageText);
        EXPECT_TRUE(waitFor([&] {
            return runJs(viewOf(preview)->page(), QStringLiteral("document.readyState=='complete'&&"
                                                                 "document.getElementById('%1')!==null").arg(id)).toBool();
        }, 60000));
        return preview;
    }

    static QString moduleIdOf(const Text& page)
    {
        return QRegularExpression(QStringLiteral("zova\\d{14}")).match(toQString(page)).captured(0);
    }

    static QWebEngineView* viewOf(QWidget* preview)
    {
        auto* view = preview->findChild<QWebEngineView*>(QStringLiteral("彗星网页框1"));
        EXPECT_NE(view, nullptr);
        return view;
    }

    MainWindow window;
};

// The module text inside a preview page.
Text moduleOf(const Text& page)
{
    const Text stored = previewPageTemplate();
    const int markerAt = findText(stored, kPreviewMarker);
    const int after = stored.length() - (markerAt - 1) - Text(kPreviewMarker).length();
    return midPart(page, markerAt, page.length() - (markerAt - 1) - after);
}

QString withoutModuleId(const QString& text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("zova\\d{14}")), QStringLiteral("zovaID"));
}

TEST_F(PreviewCommand, ShowsAFreshAssemblyInAWindowOfItsOwnAndLeavesTheClipboard)
{
    const CarouselSettings settings = window.readCarouselSettings();
    const DateTime before = currentLocalDateTime();
    BoxAnswerer boxes;
    QWidget* preview = previewAndWait();
    const DateTime after = currentLocalDateTime();

    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text.toStdString();
    ASSERT_NE(preview, nullptr);
    // An independent composition of the same settings, at the time of the click.
    const Text expectedBefore = composePreviewPage(assembleModuleText(settings, bundledTemplateSet(), before));
    const Text expectedAfter = composePreviewPage(assembleModuleText(settings, bundledTemplateSet(), after));
    EXPECT_TRUE(previewPageText == expectedBefore || previewPageText == expectedAfter);
    // Non-modal, without owner; the main window stays usable.
    EXPECT_EQ(preview->parentWidget(), nullptr);
    EXPECT_FALSE(preview->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);

    const QString id = QRegularExpression(QStringLiteral("zova\\d{14}")).match(toQString(previewPageText)).captured(0);
    EXPECT_EQ(runJs(viewOf(preview)->page(), QStringLiteral("document.querySelectorAll('#%1').length").arg(id)).toInt(), 1);
}

TEST_F(PreviewCommand, AssemblesTheSameTextAsGenerateExceptTheModuleId)
{
    BoxAnswerer generateBoxes;
    generateAndCopy(window);
    ASSERT_EQ(generateBoxes.seen.size(), 1u);
    EXPECT_EQ(generateBoxes.seen[0].text,
              QStringLiteral("京东全屏模块代码生成并复制成功！请直接粘贴到您的京东店铺990自定义模块中使用！"));
    const QString generated = QGuiApplication::clipboard()->text();
    ASSERT_NE(generated, kClipboardBefore);

    // A second later: the preview assembles anew, it does not reuse the copy.
    const DateTime generatedAt = currentLocalDateTime();
    ASSERT_TRUE(waitFor([&] { return !(currentLocalDateTime() == generatedAt); }, 3000));
    BoxAnswerer previewBoxes;
    ASSERT_NE(previewAndWait(), nullptr);
    EXPECT_TRUE(previewBoxes.seen.empty());
    const QString previewed = toQString(moduleOf(previewPageText));

    const QRegularExpression moduleId(QStringLiteral("zova\\d{14}"));
    EXPECT_NE(moduleId.match(previewed).captured(0), moduleId.match(generated).captured(0));
    EXPECT_EQ(withoutModuleId(previewed), withoutModuleId(generated));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), generated);
}

TEST_F(PreviewCommand, RunsTheChecksOfGenerateAndCopy)
{
    const QString hint = QStringLiteral("代码框，请把你的模块代码粘贴到这里！");
    const QString fillIn = QStringLiteral("请先填写好自己的代码再生成全屏代码！");
    struct Case {
        const char* name;
        std::optional<QString> picture;  // absent: keep the test picture
        QString width;
        QString height;
        std::deque<Answer> answers;
        std::optional<QString> message;
        bool opens;
    };
    const Case cases[] = {
        {"hint text", hint, "1920", "400", {}, fillIn, false},
        {"empty address", QString(), "1920", "400", {}, fillIn, false},
        {"a blank passes", QStringLiteral(" "), "1920", "400", {}, std::nullopt, true},
        {"width 990, OK", std::nullopt, "990", "400", {Answer::Ok}, kSizeWarning, false},
        {"width 990, Cancel", std::nullopt, "990", "400", {Answer::Cancel}, kSizeWarning, true},
        {"empty width, OK", std::nullopt, "", "400", {Answer::Ok}, kSizeWarning, false},
        {"height 10, OK", std::nullopt, "991", "10", {Answer::Ok}, kSizeWarning, false},
        {"991 x 11", std::nullopt, "991", "11", {}, std::nullopt, true},
    };
    const QString testPicture = box("编辑框_图片1")->text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closePreview();
        box("编辑框_图片1")->setText(c.picture.value_or(testPicture));
        box("编辑框_海报宽度")->setText(c.width);
        box("编辑框_高度")->setText(c.height);
        previewPageText = "earlier page";

        BoxAnswerer boxes(c.answers);
        runPreviewCommand(window);
        if (c.message) {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text, *c.message);
        } else {
            EXPECT_TRUE(boxes.seen.empty());
        }
        EXPECT_EQ(previewWindow() != nullptr, c.opens);
        EXPECT_EQ(previewPageText == Text("earlier page"), !c.opens);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);
    }
}

TEST_F(PreviewCommand, SaysSoWhileTheTemplatesAreNotLoaded)
{
    publishTemplateSet(std::make_shared<const TemplateSet>());
    previewPageText = "earlier page";
    BoxAnswerer boxes;
    runPreviewCommand(window);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("模板尚未加载完成，请稍后再试！"));
    EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(previewWindow(), nullptr);
    EXPECT_EQ(previewPageText, Text("earlier page"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);
}

TEST_F(PreviewCommand, AsRootWithTheSandboxOnSaysSoInsteadOfEndingTheProgram)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root is refused by the browser's sandbox";
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking");
    previewPageText = "earlier page";
    BoxAnswerer boxes;
    runPreviewCommand(window);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8(kRootPreviewMessage));
    EXPECT_EQ(previewWindow(), nullptr);
    EXPECT_EQ(previewPageText, Text("earlier page"));
}

TEST_F(PreviewCommand, ASecondPreviewRewritesTheOpenWindow)
{
    BoxAnswerer boxes;
    QWidget* first = previewAndWait();
    ASSERT_NE(first, nullptr);
    const QString firstId = QRegularExpression(QStringLiteral("zova\\d{14}")).match(toQString(previewPageText)).captured(0);
    first->resize(900, 600);  // the designer's own size stays

    box("编辑框_海报宽度")->setText(QStringLiteral("1500"));
    const DateTime firstAt = currentLocalDateTime();
    ASSERT_TRUE(waitFor([&] { return !(currentLocalDateTime() == firstAt); }, 3000));
    QWidget* second = previewAndWait();
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(second, first);
    int previewWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        previewWindows += top->findChild<QWebEngineView*>() != nullptr && top->isVisible() ? 1 : 0;
    EXPECT_EQ(previewWindows, 1);
    EXPECT_EQ(second->size(), QSize(900, 600));

    // The browser shows the new module, the old one is gone.
    const QString id = QRegularExpression(QStringLiteral("zova\\d{14}")).match(toQString(previewPageText)).captured(0);
    ASSERT_NE(id, firstId);
    QWebEnginePage* page = viewOf(second)->page();
    EXPECT_EQ(runJs(page, QStringLiteral("document.getElementById('%1').offsetWidth").arg(id)).toInt(), 1500);
    EXPECT_EQ(runJs(page, QStringLiteral("document.getElementById('%1')===null").arg(firstId)).toBool(), true);
}

// The engine's plugin missing, broken or not ours: the command says so, and the main window
// keeps what was typed in it. Needs a process that has not loaded the engine yet (ctest
// runs every test in a process of its own).
TEST_F(PreviewCommand, WhenTheEngineCannotBeLoadedSaysSoAndKeepsTheWindow)
{
    if (loadedPreviewEngine() != nullptr)
        GTEST_SKIP() << "the engine is already loaded in this process";
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    auto folderWith = [&](const char* name, const QByteArray* plugin) {
        const QString folder = folders.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(folder));
        if (plugin != nullptr) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(kPreviewPluginFileName)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*plugin);
        }
        return folder;
    };
    auto contentOf = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    };
    const QByteArray garbage("\x7f" "ELF but nothing more");
    const QByteArray library = contentOf(QStringLiteral(ZOVA_NOT_A_PLUGIN));
    // One of Qt's own picture format plugins.
    const QByteArray otherPlugin =
        contentOf(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats/libqgif.so"));
    const struct {
        const char* name;
        QString folder;
    } cases[] = {
        {"no plugin", folderWith("empty", nullptr)},
        {"a broken file", folderWith("broken", &garbage)},
        {"a library that is no plugin", folderWith("library", &library)},
        {"a plugin of another kind", folderWith("other", &otherPlugin)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setPreviewPluginFolders({c.folder});
        box("编辑框_海报宽度")->setText(QStringLiteral("1777"));
        previewPageText = "earlier page";

        BoxAnswerer boxes;
        runPreviewCommand(window);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("浏览器组件无法加载，不能打开预览窗口。请重新安装本程序。"));
        EXPECT_EQ(loadedPreviewEngine(), nullptr);
        EXPECT_EQ(previewWindow(), nullptr);
        EXPECT_EQ(previewPageText, Text("earlier page"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(box("编辑框_海报宽度")->text(), QStringLiteral("1777"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);
    }

    // Once the plugin is in place, the next click shows the preview.
    setPreviewPluginFolders({cases[0].folder, QStringLiteral(ZOVA_PREVIEW_PLUGIN_DIR)});
    BoxAnswerer boxes;
    EXPECT_NE(previewAndWait(), nullptr);
    EXPECT_TRUE(boxes.seen.empty());
}

// The browser's process for the page killed while the preview shows: the window closes,
// the command says so, and the next click shows the preview again.
TEST_F(PreviewCommand, ABrowserProcessKilledClosesThePreviewAndSaysSo)
{
    box("编辑框_海报宽度")->setText(QStringLiteral("1777"));
    QPointer<QWidget> preview = previewAndWait();
    ASSERT_FALSE(preview.isNull());
    const qint64 renderer = viewOf(preview)->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);

    BoxAnswerer boxes;
    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return !boxes.seen.empty(); }, 60000));
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("浏览器意外停止运行，预览窗口已关闭。请再点一次“预览效果”。"));
    EXPECT_TRUE(waitFor([&] { return preview.isNull(); }, 20000));
    EXPECT_EQ(previewWindow(), nullptr);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(box("编辑框_海报宽度")->text(), QStringLiteral("1777"));

    QWidget* again = previewAndWait();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(runJs(viewOf(again)->page(),
                    QStringLiteral("document.getElementById('%1').offsetWidth").arg(moduleIdOf(previewPageText))).toInt(),
              1777);
    EXPECT_EQ(boxes.seen.size(), 1u);
}

}  // namespace
}  // namespace zova
