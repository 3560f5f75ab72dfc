// The preview command, driven through the main window; the preview itself runs in the real
// preview process, and the tests read its page back through the process's channel.
#include "support/browser.h"

#include "editor/main_window.h"
#include "generator/assembly.h"
#include "generator/template_set.h"
#include "preview/browser_sandbox.h"
#include "preview/preview_page.h"
#include "preview/preview_process.h"
#include "shell/commands.h"
#include "shell/generate_command.h"
#include "shell/preview_command.h"
#include "shell/program_run.h"
#include "text/qt_text.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zova {
namespace {

using testing::Answer;
using testing::BoxAnswerer;
using testing::waitFor;

const QString kClipboardBefore = QStringLiteral("剪贴板里原有的内容");
const QString kSizeWarning = QStringLiteral(
    "请检查模块宽度或模块高度是否填写正确，如果模块宽度小于990px就不需要用到此功能哦！\r\n"
    "点击确定返回修改，点击取消继续生成代码！");

// Runs `script` in the preview's page and waits for its value (invalid without a window
// or after a time-out).
QVariant inPreview(ProgramRun& run, const QString& script, int ms = 30000)
{
    auto answer = std::make_shared<std::optional<QByteArray>>();
    previewProcess(run).evaluate(script, [answer](const QByteArray& json) { *answer = json; });
    if (!waitFor([&] { return answer->has_value(); }, ms)) {
        ADD_FAILURE() << "no answer from the preview to: " << script.left(200).toStdString();
        return {};
    }
    const QJsonArray value = QJsonDocument::fromJson(**answer).array();
    return value.isEmpty() ? QVariant() : value.at(0).toVariant();
}

bool previewOpen(ProgramRun& run)
{
    return existingPreviewProcess(run) != nullptr && existingPreviewProcess(run)->windowOpen();
}

class PreviewCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        setPreviewProgramFolders(run, {QStringLiteral(ZOVA_PREVIEW_PROGRAM_DIR)});
        endPreview(run);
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
        endPreview(run);
        publishTemplateSet(std::make_shared<const TemplateSet>(bundledTemplateSet()));
    }

    QLineEdit* box(const char* name) const
    {
        QLineEdit* edit = window.findChild<QLineEdit*>(QString::fromUtf8(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }

    // Runs the command and waits until the page it sent has loaded in the preview.
    bool previewAndWait()
    {
        runPreviewCommand(run, window);
        if (!previewOpen(run)) return false;
        // The new page's own document, not the one before it, has loaded.
        const QString id = moduleIdOf(run.previewPage());
        return waitFor(
            [&] {
                return inPreview(run, QStringLiteral("document.readyState=='complete'&&"
                                                     "document.getElementById('%1')!==null")
                                          .arg(id))
                    .toBool();
            },
            60000);
    }

    static QString moduleIdOf(const Text& page)
    {
        return QRegularExpression(QStringLiteral("zova\\d{14}")).match(toQString(page)).captured(0);
    }

    // The width of the module shown now, as the browser lays it out.
    int shownModuleWidth()
    {
        return inPreview(run, QStringLiteral("(function(){var m=document.querySelector('[id^=zova]');"
                                             "return m?m.offsetWidth:-1;})()"))
            .toInt();
    }

    // Before the window, which its commands' timer works on.
    ProgramRun run{{QStringLiteral(ZOVA_PREVIEW_PROGRAM_DIR)}};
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
    ASSERT_TRUE(previewAndWait());
    const DateTime after = currentLocalDateTime();

    EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text.toStdString();
    // An independent composition of the same settings, at the time of the click.
    const Text expectedBefore = composePreviewPage(assembleModuleText(settings, bundledTemplateSet(), before));
    const Text expectedAfter = composePreviewPage(assembleModuleText(settings, bundledTemplateSet(), after));
    EXPECT_TRUE(run.previewPage() == expectedBefore || run.previewPage() == expectedAfter);
    // The window is in a process of its own; the main window stays usable.
    EXPECT_GT(previewProcess(run).processId(), 0);
    EXPECT_NE(previewProcess(run).processId(), QCoreApplication::applicationPid());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);

    const QString id = moduleIdOf(run.previewPage());
    EXPECT_EQ(inPreview(run, QStringLiteral("document.querySelectorAll('#%1').length").arg(id)).toInt(), 1);
    EXPECT_EQ(inPreview(run, QStringLiteral("document.title.length > 0 && document.characterSet")).toString(),
              QStringLiteral("GBK"));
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
    ASSERT_TRUE(previewAndWait());
    EXPECT_TRUE(previewBoxes.seen.empty());
    const QString previewed = toQString(moduleOf(run.previewPage()));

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
        endPreview(run);
        box("编辑框_图片1")->setText(c.picture.value_or(testPicture));
        box("编辑框_海报宽度")->setText(c.width);
        box("编辑框_高度")->setText(c.height);
        run.previewPage() = "earlier page";
        // The open preview follows only settings that pass without a question.
        EXPECT_EQ(generationInputsPass(window), !c.message.has_value());

        BoxAnswerer boxes(c.answers);
        runPreviewCommand(run, window);
        if (c.message) {
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text, *c.message);
        } else {
            EXPECT_TRUE(boxes.seen.empty());
        }
        EXPECT_EQ(previewOpen(run), c.opens);
        EXPECT_EQ(run.previewPage() == Text("earlier page"), !c.opens);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);
    }
}

TEST_F(PreviewCommand, SaysSoWhileTheTemplatesAreNotLoaded)
{
    publishTemplateSet(std::make_shared<const TemplateSet>());
    run.previewPage() = "earlier page";
    BoxAnswerer boxes;
    runPreviewCommand(run, window);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("模板尚未加载完成，请稍后再试！"));
    EXPECT_EQ(boxes.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_FALSE(previewOpen(run));
    EXPECT_EQ(run.previewPage(), Text("earlier page"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);
}

TEST_F(PreviewCommand, AsRootWithTheSandboxOnSaysSoInsteadOfEndingTheProgram)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root is refused by the browser's sandbox";
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking");
    run.previewPage() = "earlier page";
    BoxAnswerer boxes;
    runPreviewCommand(run, window);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, QString::fromUtf8(kRootPreviewMessage));
    EXPECT_FALSE(previewOpen(run));
    EXPECT_EQ(run.previewPage(), Text("earlier page"));
}

TEST_F(PreviewCommand, ASecondPreviewRewritesTheOpenWindow)
{
    BoxAnswerer boxes;
    ASSERT_TRUE(previewAndWait());
    const qint64 process = previewProcess(run).processId();
    const QString firstId = moduleIdOf(run.previewPage());

    box("编辑框_海报宽度")->setText(QStringLiteral("1500"));
    const DateTime firstAt = currentLocalDateTime();
    ASSERT_TRUE(waitFor([&] { return !(currentLocalDateTime() == firstAt); }, 3000));
    ASSERT_TRUE(previewAndWait());
    EXPECT_TRUE(boxes.seen.empty());
    // The same process and window: the page is rewritten, not another window opened.
    EXPECT_EQ(previewProcess(run).processId(), process);

    // The browser shows the new module, the old one is gone.
    const QString id = moduleIdOf(run.previewPage());
    ASSERT_NE(id, firstId);
    EXPECT_EQ(inPreview(run, QStringLiteral("document.getElementById('%1').offsetWidth").arg(id)).toInt(), 1500);
    EXPECT_EQ(inPreview(run, QStringLiteral("document.getElementById('%1')===null").arg(firstId)).toBool(), true);
}

// The preview program missing, broken or not ours, and the browser's helper program
// missing: the command says so, and the main window keeps what was typed in it.
TEST_F(PreviewCommand, WhenThePreviewCannotStartSaysSoAndKeepsTheWindow)
{
    QTemporaryDir folders;
    ASSERT_TRUE(folders.isValid());
    auto folderWith = [&](const char* name, const QByteArray* program) {
        const QString folder = folders.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QDir().mkpath(folder));
        if (program != nullptr) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(kPreviewProgramFileName)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*program);
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return folder;
    };
    const QByteArray garbage(
        "\x7f"
        "ELF but nothing more");
    const QByteArray notOurs("#!/bin/sh\nexit 0\n");
    const QByteArray crashes("#!/bin/sh\nkill -SEGV $$\n");
    const QString ours = QStringLiteral(ZOVA_PREVIEW_PROGRAM_DIR);
    const struct {
        const char* name;
        QString folder;
        const char* helper;  // QTWEBENGINEPROCESS_PATH, when set
    } cases[] = {
        {"no program", folderWith("empty", nullptr), nullptr},
        {"a broken file", folderWith("broken", &garbage), nullptr},
        {"a program that is not ours", folderWith("other", &notOurs), nullptr},
        {"a program that crashes at start", folderWith("crashes", &crashes), nullptr},
        {"the browser's helper program missing", ours, "/nonexistent/QtWebEngineProcess"},
    };
    const QByteArray helperBefore = qgetenv("QTWEBENGINEPROCESS_PATH");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        endPreview(run);
        setPreviewProgramFolders(run, {c.folder});
        if (c.helper != nullptr) qputenv("QTWEBENGINEPROCESS_PATH", c.helper);
        box("编辑框_海报宽度")->setText(QStringLiteral("1777"));

        BoxAnswerer boxes;
        runPreviewCommand(run, window);
        ASSERT_TRUE(waitFor([&] { return !boxes.seen.empty(); }, 30000));
        qputenv("QTWEBENGINEPROCESS_PATH", helperBefore);
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("浏览器组件无法加载，不能打开预览窗口。请重新安装本程序。"));
        EXPECT_FALSE(previewOpen(run));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(box("编辑框_海报宽度")->text(), QStringLiteral("1777"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kClipboardBefore);
    }

    // Once the program is in place, the next click shows the preview.
    setPreviewProgramFolders(run, {folderWith("empty", nullptr), ours});
    BoxAnswerer boxes;
    EXPECT_TRUE(previewAndWait());
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(shownModuleWidth(), 1777);
}

// A preview process that has told it cannot start but takes its time to end (a busy machine)
// is not handed the next click's page: that click starts a new process and shows the preview.
TEST_F(PreviewCommand, TheClickAfterAFailedStartStartsANewProcessEvenBeforeTheOldOneHasEnded)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile lingering(folder.filePath(QString::fromLatin1(kPreviewProgramFileName)));
    ASSERT_TRUE(lingering.open(QIODevice::WriteOnly));
    // Tells "cannot start" with the channel's framing, then stays.
    lingering.write("#!/bin/sh\nprintf '\\000\\000\\000\\001N'\nexec sleep 60\n");
    lingering.close();
    lingering.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setPreviewProgramFolders(run, {folder.path()});
    box("编辑框_海报宽度")->setText(QStringLiteral("1777"));
    {
        BoxAnswerer boxes;
        runPreviewCommand(run, window);
        ASSERT_TRUE(waitFor([&] { return !boxes.seen.empty(); }, 30000));
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("浏览器组件无法加载，不能打开预览窗口。请重新安装本程序。"));
    }
    const qint64 lingeringProcess = previewProcess(run).processId();
    ASSERT_GT(lingeringProcess, 0) << "the stand-in ended before the next click";

    setPreviewProgramFolders(run, {QStringLiteral(ZOVA_PREVIEW_PROGRAM_DIR)});
    BoxAnswerer boxes;
    EXPECT_TRUE(previewAndWait());
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_NE(previewProcess(run).processId(), lingeringProcess);
    EXPECT_EQ(shownModuleWidth(), 1777);
    // The old process is gone, not left behind.
    EXPECT_NE(::kill(static_cast<pid_t>(lingeringProcess), 0), 0);
}

// The preview process killed or crashing while the preview shows: the command says so, the
// main window keeps its settings, and the next click starts a new process.
TEST_F(PreviewCommand, APreviewProcessThatDiesIsToldAndTheNextPreviewStartsANewOne)
{
    for (const int signal : {SIGKILL, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(::strsignal(signal));
        box("编辑框_海报宽度")->setText(QStringLiteral("1777"));
        ASSERT_TRUE(previewAndWait());
        const qint64 dying = previewProcess(run).processId();
        ASSERT_GT(dying, 0);

        BoxAnswerer boxes;
        ASSERT_EQ(::kill(static_cast<pid_t>(dying), signal), 0);
        ASSERT_TRUE(waitFor([&] { return !boxes.seen.empty(); }, 60000));
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("浏览器意外停止运行，预览窗口已关闭。请再点一次“预览效果”。"));
        EXPECT_FALSE(previewOpen(run));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(box("编辑框_海报宽度")->text(), QStringLiteral("1777"));

        box("编辑框_海报宽度")->setText(QStringLiteral("1600"));
        ASSERT_TRUE(previewAndWait());
        EXPECT_NE(previewProcess(run).processId(), dying);
        EXPECT_EQ(shownModuleWidth(), 1600);
        EXPECT_EQ(boxes.seen.size(), 1u);
        endPreview(run);
    }
}

// Ending the preview the orderly way (at the program's end) ends the process with exit
// code 0, within a moment.
TEST_F(PreviewCommand, EndingThePreviewEndsItsProcessWithExitCodeZero)
{
    ASSERT_TRUE(previewAndWait());
    const pid_t pid = static_cast<pid_t>(previewProcess(run).processId());
    QProcess* process = previewProcess(run).findChild<QProcess*>();
    ASSERT_NE(process, nullptr);
    QSignalSpy finished(process, &QProcess::finished);
    QElapsedTimer took;
    took.start();
    endPreview(run);
    std::printf("the preview process ended in %lld ms\n", static_cast<long long>(took.elapsed()));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][1].value<QProcess::ExitStatus>(), QProcess::NormalExit);
    EXPECT_EQ(finished[0][0].toInt(), 0);
    EXPECT_NE(::kill(pid, 0), 0);
}

// While the preview is open, the module follows the window's settings without a click and
// without loading the page again; settings the command would stop at leave the module as
// it was, and a burst of changes makes one update.
TEST_F(PreviewCommand, TheOpenPreviewFollowsTheSettingsInPlace)
{
    connectCommands(run, window);
    BoxAnswerer boxes;
    ASSERT_TRUE(previewAndWait());
    QSignalSpy painted(&previewProcess(run), &PreviewProcess::modulePainted);
    // A mark of this page load, and a scrolled page: both stay through the updates.
    ASSERT_TRUE(inPreview(run, QStringLiteral("window.__testMark = 41; document.body.style.minHeight = '5000px';"
                                              "window.scrollTo(0, 300); window.scrollY == 300"))
                    .toBool());

    PreviewProcess& process = previewProcess(run);
    // Waits until an update after `before` has been sent and painted.
    auto updatedAndPainted = [&](quint64 before) {
        return waitFor(
            [&] {
                return process.latestUpdate() > before && !painted.isEmpty() &&
                       painted.last()[0].toULongLong() == process.latestUpdate();
            },
            20000);
    };

    // One box after the other.
    const quint64 atStart = process.latestUpdate();
    box("编辑框_海报宽度")->setText(QStringLiteral("1500"));
    ASSERT_TRUE(updatedAndPainted(atStart));
    EXPECT_EQ(shownModuleWidth(), 1500);
    // Being typed: the empty width, then one the command stops at; the last good module
    // stays meanwhile, and the newest settings arrive in one update.
    const quint64 before = process.latestUpdate();
    box("编辑框_海报宽度")->setText(QStringLiteral(""));
    box("编辑框_高度")->setText(QStringLiteral("480"));
    box("编辑框_海报宽度")->setText(QStringLiteral("990"));
    box("编辑框_海报宽度")->setText(QStringLiteral("1400"));
    ASSERT_TRUE(updatedAndPainted(before));
    EXPECT_EQ(process.latestUpdate(), before + 1);
    EXPECT_EQ(shownModuleWidth(), 1400);
    EXPECT_EQ(inPreview(run, QStringLiteral("document.querySelector('[id^=zova]').offsetHeight")).toInt(), 480);

    // A burst of keystrokes: one update, with the newest settings.
    const quint64 beforeBurst = process.latestUpdate();
    for (const char* width : {"1", "11", "110", "1101", "1", "12", "1234"})
        box("编辑框_海报宽度")->setText(QString::fromLatin1(width));
    ASSERT_TRUE(updatedAndPainted(beforeBurst));
    EXPECT_EQ(process.latestUpdate(), beforeBurst + 1);
    EXPECT_EQ(shownModuleWidth(), 1234);

    // The tab counts too: the thumbnail style adds a picture per group.
    const QString pictures = QStringLiteral("document.querySelector('[id^=zova]').getElementsByTagName('img').length");
    const int cardPictures = inPreview(run, pictures).toInt();
    ASSERT_GT(cardPictures, 0);
    window.tabs()->setCurrentIndex(1);
    EXPECT_TRUE(waitFor([&] { return inPreview(run, pictures).toInt() > cardPictures; }, 20000));

    // Never loaded again: the mark and the scroll position are still there; one module only.
    EXPECT_EQ(inPreview(run, QStringLiteral("window.__testMark")).toInt(), 41);
    EXPECT_EQ(inPreview(run, QStringLiteral("window.scrollY")).toInt(), 300);
    EXPECT_EQ(inPreview(run, QStringLiteral("document.querySelectorAll('[id^=zova]').length")).toInt(), 1);
    EXPECT_TRUE(boxes.seen.empty());
}

}  // namespace
}  // namespace zova
