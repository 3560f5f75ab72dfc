// The real program, driven like a user: clicks and keys through xdotool, the clipboard read
// by xclip from another process, the window closed through the window manager protocol.
#include "editor/main_window.h"
#include "generator/assembly.h"
#include "generator/carousel_settings.h"
#include "generator/template_set.h"
#include "support/x_display.h"
#include "text/charset.h"
#include "text/datetime.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace zova {
namespace {

// Runs a helper program; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments, int timeoutMs = 15000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool xdotool(const QStringList& arguments) { return run(QStringLiteral("xdotool"), arguments).has_value(); }

// A visible window of the process that matches the search and is not `except`, waiting
// for it to appear.
QString findWindow(const QStringList& search, const QString& except = {})
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto found = run(QStringLiteral("xdotool"),
                               QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + search);
        if (found) {
            for (const QByteArray& id : found->trimmed().split('\n')) {
                if (!id.isEmpty() && QString::fromLatin1(id) != except) return QString::fromLatin1(id);
            }
        }
        QTest::qWait(100);
    }
    return {};
}

// Waits until the window is no longer on screen.
bool waitUntilGone(const QString& pid, const QString& window)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--pid"), pid});
        if (!found || !found->trimmed().split('\n').contains(window.toLatin1())) return true;
        QTest::qWait(100);
    }
    return false;
}

// Where the controls of the program's window are: read from a window of the same build
// laid out in this process, the centre of the named control in the window's client area.
class Places {
public:
    QPoint centreOf(const char* name) const
    {
        const auto* control = twin_.findChild<QWidget*>(QString::fromUtf8(name));
        if (!control) {
            ADD_FAILURE() << "no control named " << name;
            return {};
        }
        return control->mapTo(&twin_, control->rect().center());
    }

private:
    MainWindow twin_;
};

// Clicks at a point of the window's client area.
bool clickAt(const QString& window, QPoint at)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool replaceTextAt(const QString& window, QPoint at, const QString& text)
{
    return clickAt(window, at) && xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) &&
           xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}) &&
           xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}

TEST(ProgramEndToEnd, TypedSettingsReachTheXClipboard)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty());

    // A home of its own, so that per-user files of the run stay out of the way.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    // The program gives way to any running copy with the same file name (other tests may
    // run one at the same time), so this run gets a file name of its own.
    const QString binary = home.path() + QStringLiteral("/zovazedador-e2e-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOVA_PROGRAM_PATH), binary));
    ASSERT_TRUE(QFile::setPermissions(binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(binary, {});
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString pid = QString::number(program.processId());
    const QString window = findWindow({QStringLiteral("--pid"), pid});
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const auto title = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window});
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(QString::fromUtf8(title->trimmed()), QStringLiteral("轮播工坊zovazedador"));

    // X delivers the clicks and keys to the program in the order they are made, so each
    // step needs no wait for the one before it.
    const Places places;
    ASSERT_TRUE(replaceTextAt(window, places.centreOf("编辑框_海报宽度"), QStringLiteral("1500")));
    ASSERT_TRUE(replaceTextAt(window, places.centreOf("编辑框_链接1"), QStringLiteral("http://shop.example/e2e")));
    ASSERT_TRUE(clickAt(window, places.centreOf("选择框_上下轮播")));
    ASSERT_TRUE(clickAt(window, places.centreOf("图形按钮_加一组")));

    CarouselSettings settings;
    settings.moduleWidth = "1500";
    settings.verticalSliding = true;
    settings.groups[0].linkAddress = "http://shop.example/e2e";
    settings.groups.push_back({"", "http://shop.example/e2e"});  // the new link box copies the first

    const DateTime before = currentLocalDateTime();
    ASSERT_TRUE(clickAt(window, places.centreOf("按钮1")));  // 生成并复制代码
    const QString message = findWindow({QStringLiteral("--pid"), pid}, window);
    const DateTime after = currentLocalDateTime();
    ASSERT_FALSE(message.isEmpty()) << "no message box after the click";

    // The program still owns the clipboard while its message box is open.
    const auto held =
        run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(held.has_value());
    const TemplateSet templates = bundledTemplateSet();
    ASSERT_FALSE(templates.isEmpty());
    const std::string expectedBefore = localToUtf8(assembleModuleText(settings, templates, before));
    const std::string expectedAfter = localToUtf8(assembleModuleText(settings, templates, after));
    const std::string clipboard = held->toStdString();
    EXPECT_TRUE(clipboard == expectedBefore || clipboard == expectedAfter)
        << "clipboard (" << clipboard.size() << " bytes) differs from the module text (" << expectedBefore.size()
        << " bytes)";

    // Dismiss the box with the keyboard, then close the window: the program ends with 0.
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), message}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    ASSERT_TRUE(waitUntilGone(pid, message)) << "the message box stayed";
    testing::XDisplay x;
    ASSERT_TRUE(x.ok());
    x.requestClose(window.toULong());
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace zova
