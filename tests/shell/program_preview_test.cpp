// The preview of the real program, which runs in a process of its own (zova-preview): when
// it fails (the preview program broken, the browser's helper program missing or ending at
// start, the browser's process for the page killed, the preview process killed or
// crashing) the program says so in a message box and the main window keeps what was typed
// in it; the program itself never maps the browser engine; the preview process ends with
// the program, however the program ends; typing in the main window changes the open
// preview; and what was typed before the program was killed can be restored at the next
// start.
#include "http/http_request.h"
#include "shell/server_base.h"
#include "support/x_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace zova {
namespace {

using namespace std::chrono_literals;
using shelltest::Child;
using shelltest::descendantsOf;
using shelltest::PageServer;
using shelltest::TempDir;
using zova::testing::XDisplay;

const std::string kMainTitle = "轮播工坊zovazedador";
const std::string kPreviewTitlePrefix = "【效果预览窗口】";

void xdotool(const std::string& arguments) { ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments; }

pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

bool exitedWithZero(const std::optional<int>& status)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

class ProgramPreview : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(x_.ok());
        runtime_ = dir_.path() / "runtime";
        std::filesystem::create_directory(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    }

    bool product() const { return GetParam() != ZOVA_PROGRAM; }

    // A copy of the program under a name of the test's own, in a folder of its own.
    std::filesystem::path copyProgram(const std::string& folder)
    {
        const auto dir = dir_.path() / folder;
        std::filesystem::create_directory(dir);
        const auto path = dir / ("zovazedador-preview" + std::to_string(::getpid()) + "-" + folder);
        if (std::filesystem::exists(path)) return path;
        std::filesystem::copy_file(GetParam(), path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    // A copy whose preview program is a broken file: next to the program started directly, or
    // packed in the product's archive in place of the real one.
    std::filesystem::path programWithBrokenPreview()
    {
        const auto dir = dir_.path() / "broken";
        std::filesystem::create_directory(dir);
        const auto preview = dir / "zova-preview";
        shelltest::writeFile(preview,
                             "\x7f"
                             "ELF, but no program");
        std::filesystem::permissions(preview, std::filesystem::perms::owner_all);
        if (!product()) return copyProgram("broken");
        const auto path = dir / ("zovazedador-preview" + std::to_string(::getpid()) + "-broken");
        const std::string pack = std::string(ZOVA_PACK) + " --folder-name zovazedador-broken -o " + path.string() +
                                 " " + ZOVA_LAUNCHER + " " + ZOVA_KERNEL + " zova-preview=" + preview.string();
        EXPECT_EQ(std::system(pack.c_str()), 0) << pack;
        return path;
    }

    std::unique_ptr<Child> start(const std::filesystem::path& program, const std::vector<std::string>& environment)
    {
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime_.string(), "XDG_DATA_HOME=" + data_.string(),
                                     "QTWEBENGINE_DISABLE_SANDBOX=1", "QT_LOGGING_RULES=zova.preview=true"};
        env.insert(env.end(), environment.begin(), environment.end());
        return std::make_unique<Child>(program.string(), std::vector<std::string>{}, env, log_.string());
    }

    std::vector<XDisplay::WindowInfo> windowsOf(pid_t pid, const std::function<bool(const std::string&)>& title)
    {
        std::vector<XDisplay::WindowInfo> found;
        for (const auto& w : x_.viewableWindowsOf(pid)) {
            if (title(w.title)) found.push_back(w);
        }
        return found;
    }

    std::string log() { return shelltest::readFile(log_); }

    // The program's one preview process and its preview window, once that shows (nothing
    // after a minute).
    std::optional<std::pair<pid_t, XDisplay::WindowInfo>> waitForPreviewWindow(pid_t program);

    XDisplay x_;
    TempDir dir_;
    std::filesystem::path runtime_;
    std::filesystem::path log_ = dir_.path() / "program.log";
    std::filesystem::path data_ = dir_.path() / "data";
};

// The preview processes the program has started: its children named zova-preview.
std::vector<pid_t> previewProcessesOf(pid_t program)
{
    std::vector<pid_t> found;
    for (pid_t p : descendantsOf(program)) {
        std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
        std::string name;
        if (parentOf(p) == program && std::getline(comm, name) && name == "zova-preview") found.push_back(p);
    }
    return found;
}

// Whether the process has a file of the browser engine (Qt WebEngine, or its helper's
// libraries) mapped.
bool mapsBrowserEngine(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("WebEngine") != std::string::npos) return true;
    }
    return false;
}

bool alive(pid_t pid)
{
    // A process that has ended but not been waited for is no longer running.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return false;
    return line[line.rfind(')') + 2] != 'Z';
}

bool allEnded(const std::set<pid_t>& processes)
{
    for (pid_t p : processes) {
        if (alive(p)) return false;
    }
    return true;
}

bool isPreviewTitle(const std::string& title) { return title.rfind(kPreviewTitlePrefix, 0) == 0; }

std::optional<std::pair<pid_t, XDisplay::WindowInfo>> ProgramPreview::waitForPreviewWindow(pid_t program)
{
    std::optional<std::pair<pid_t, XDisplay::WindowInfo>> shown;
    shelltest::waitUntil(
        [&] {
            const auto found = previewProcessesOf(program);
            if (found.size() != 1) return false;
            const auto windows = windowsOf(found[0], isPreviewTitle);
            if (!windows.empty()) shown.emplace(found[0], windows[0]);
            return shown.has_value();
        },
        60s);
    return shown;
}

// A picture of one pixel, 200/80/40: the module's pictures are stretched to the module size.
const std::string kPicturePng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00"
    "\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\x38\x11\xa0\x01\x00\x03\x24\x01\x41\x1d"
    "\x19\x9f\xc4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

// Where the boxes are in the main window.
const char* const kWidthBox = "83 20";
const char* const kHeightBox = "235 20";
const char* const kPictureBox = "188 55";
const char* const kLinkBox = "479 55";
const char* const kPreviewButton = "238 446";
const char* const kGenerateButton = "562 446";

TEST_P(ProgramPreview, BrowserFailuresAreToldAndTheMainWindowKeepsItsSettings)
{
    const Text base(kServerBase);
    if (hostOfUrl(base) != Text("127.0.0.1") && hostOfUrl(base) != Text("localhost"))
        GTEST_SKIP() << "the build's server base is not on this machine: " << kServerBase;
    // Our own server on the build's server base answers the program's two requests with 404
    // (bundled templates, no update question). The port may be held by a test run elsewhere
    // on the machine; nothing here depends on the server's answers.
    std::optional<PageServer> server;
    try {
        server.emplace(portOfUrl(base));
    } catch (const std::runtime_error&) {}
    enum class Kill { None, PageProcess, PreviewProcess };
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool brokenPreview;
        Kill kill;
        int signal;
        const char* logged;
    };
    const Case cases[] = {
        {"preview program broken", {}, true, Kill::None, 0, "the preview program does not start"},
        {"helper program missing",
         {"QTWEBENGINEPROCESS_PATH=/nonexistent/QtWebEngineProcess"},
         false,
         Kill::None,
         0,
         "the browser's helper program is missing"},
        {"helper program ends at start",
         {"QTWEBENGINEPROCESS_PATH=/bin/false"},
         false,
         Kill::None,
         0,
         "the preview window closed:"},
        {"page's process killed", {}, false, Kill::PageProcess, SIGKILL, "the browser process of the page ended"},
        {"preview process killed", {}, false, Kill::PreviewProcess, SIGKILL, "the preview process ended abnormally"},
        {"preview process crashes", {}, false, Kill::PreviewProcess, SIGSEGV, "the preview process ended abnormally"},
        {"preview process aborts", {}, false, Kill::PreviewProcess, SIGABRT, "the preview process ended abnormally"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log_);
        const auto programPath = c.brokenPreview ? programWithBrokenPreview() : copyProgram("plain");
        const std::string name = programPath.filename().string();
        auto program = start(programPath, c.environment);
        std::optional<XDisplay::WindowInfo> window;
        ASSERT_TRUE(shelltest::waitUntil(
            [&] { return (window = x_.viewableWindow(program->pid(), kMainTitle)).has_value(); }, 30s))
            << log();

        // Type a module width of our own.
        const std::string id = std::to_string(window->id);
        xdotool("mousemove --window " + id + " " + kWidthBox + " click 1");
        xdotool("key ctrl+a");
        xdotool("type 1777");

        xdotool("mousemove --window " + id + " " + kPreviewButton + " click 1");
        std::set<pid_t> helpers;
        if (c.kill != Kill::None) {
            const auto shown = waitForPreviewWindow(program->pid());
            ASSERT_TRUE(shown) << log();
            const pid_t preview = shown->first;
            std::vector<pid_t> victims{preview};
            if (c.kill == Kill::PageProcess) {
                // The browser's processes for pages are forked from its zygote helper, a
                // child of the preview process: they are the helpers one level further down.
                ASSERT_TRUE(shelltest::waitUntil(
                    [&] {
                        victims.clear();
                        for (pid_t p : descendantsOf(preview)) {
                            if (parentOf(p) != preview) victims.push_back(p);
                        }
                        return !victims.empty();
                    },
                    30s));
            }
            helpers = descendantsOf(program->pid());
            for (pid_t victim : victims)
                EXPECT_EQ(::kill(victim, c.signal), 0);
        }

        // A message box of the program's own (its title is the program's name); the preview
        // window is gone, the program and its main window stay.
        std::vector<XDisplay::WindowInfo> boxes;
        ASSERT_TRUE(shelltest::waitUntil(
            [&] {
                boxes = windowsOf(program->pid(), [&](const std::string& t) { return t == name; });
                return !boxes.empty();
            },
            60s))
            << log();
        EXPECT_TRUE(program->running());
        EXPECT_TRUE(x_.viewableWindow(program->pid(), kMainTitle).has_value());
        EXPECT_TRUE(shelltest::waitUntil(
            [&] {
                for (pid_t p : previewProcessesOf(program->pid())) {
                    if (!windowsOf(p, isPreviewTitle).empty()) return false;
                }
                return true;
            },
            20s));
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        helpers.merge(descendantsOf(program->pid()));
        x_.requestClose(boxes[0].id);
        ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));

        // The typed width is still there: it reaches the generated module.
        xdotool("mousemove --window " + id + " " + kGenerateButton + " click 1");
        std::string clipboard;
        EXPECT_TRUE(shelltest::waitUntil(
            [&] {
                clipboard = shelltest::commandOutput("xclip -o -selection clipboard 2>/dev/null");
                return clipboard.find("1777") != std::string::npos;
            },
            20s))
            << clipboard.substr(0, 300);
        for (const auto& w : windowsOf(program->pid(), [&](const std::string& t) { return t == name; }))
            x_.requestClose(w.id);
        ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));

        // After a preview that died, the next click starts a new preview process.
        if (c.kill == Kill::PreviewProcess) {
            xdotool("mousemove --window " + id + " " + kPreviewButton + " click 1");
            EXPECT_TRUE(shelltest::waitUntil(
                [&] {
                    const auto found = previewProcessesOf(program->pid());
                    return found.size() == 1 && helpers.count(found[0]) == 0 &&
                           !windowsOf(found[0], isPreviewTitle).empty();
                },
                60s))
                << log();
            helpers.merge(descendantsOf(program->pid()));
        }

        x_.requestClose(window->id);
        EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
        EXPECT_TRUE(shelltest::waitUntil([&] { return allEnded(helpers); }, 20s))
            << "helper processes outlived the program";
    }
}

// The program never maps the browser engine, before or after a preview; closing the main
// window ends the preview process with exit code 0, and nothing of it is left.
TEST_P(ProgramPreview, TheBrowserRunsOnlyInThePreviewProcessWhichEndsWithTheProgram)
{
    auto program = start(copyProgram("plain"), {});
    std::optional<XDisplay::WindowInfo> window;
    ASSERT_TRUE(
        shelltest::waitUntil([&] { return (window = x_.viewableWindow(program->pid(), kMainTitle)).has_value(); }, 30s))
        << log();
    EXPECT_FALSE(mapsBrowserEngine(program->pid()));
    xdotool("mousemove --window " + std::to_string(window->id) + " " + kPreviewButton + " click 1");
    const auto shown = waitForPreviewWindow(program->pid());
    ASSERT_TRUE(shown) << log();
    const pid_t preview = shown->first;
    EXPECT_TRUE(mapsBrowserEngine(preview));  // the check sees the engine where it is
    EXPECT_FALSE(mapsBrowserEngine(program->pid()));
    const std::set<pid_t> previewTree = [&] {
        std::set<pid_t> all = descendantsOf(preview);
        all.insert(preview);
        return all;
    }();

    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
    EXPECT_NE(log().find("the preview process ended with exit code 0"), std::string::npos) << log();
    EXPECT_TRUE(shelltest::waitUntil([&] { return allEnded(previewTree); }, 20s)) << "the preview outlived the program";
}

// The program killed: its preview process and the browser's helpers end with it.
TEST_P(ProgramPreview, APreviewNeverOutlivesAKilledProgram)
{
    auto program = start(copyProgram("plain"), {});
    std::optional<XDisplay::WindowInfo> window;
    ASSERT_TRUE(shelltest::waitUntil(
        [&] { return (window = x_.viewableWindow(program->pid(), kMainTitle)).has_value(); }, 30s));
    xdotool("mousemove --window " + std::to_string(window->id) + " " + kPreviewButton + " click 1");
    std::set<pid_t> tree;
    ASSERT_TRUE(shelltest::waitUntil(
        [&] {
            const auto found = previewProcessesOf(program->pid());
            tree = descendantsOf(program->pid());
            return found.size() == 1 && !windowsOf(found[0], isPreviewTitle).empty();
        },
        60s))
        << log();
    ASSERT_FALSE(tree.empty());
    ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
    program->waitFor(20s);
    EXPECT_TRUE(shelltest::waitUntil([&] { return allEnded(tree); }, 20s)) << "the preview outlived the killed program";
}

// Typing in the main window while the preview is open changes the module on screen: the
// module's picture (one colour, stretched to the module size) takes fewer rows of the
// preview window once the module height is typed smaller.
TEST_P(ProgramPreview, TypingInTheMainWindowChangesTheOpenPreview)
{
    PageServer pictures;
    pictures.setPage("/picture.png", kPicturePng);
    auto program = start(copyProgram("plain"), {});
    std::optional<XDisplay::WindowInfo> window;
    ASSERT_TRUE(shelltest::waitUntil(
        [&] { return (window = x_.viewableWindow(program->pid(), kMainTitle)).has_value(); }, 30s));
    const std::string id = std::to_string(window->id);
    auto typeInto = [&](const char* box, const std::string& text) {
        xdotool("mousemove --window " + id + " " + box + " click 1");
        xdotool("key ctrl+a BackSpace");
        xdotool("type --delay 20 '" + text + "'");
    };
    // The picture first: its size (one pixel) is detected into the size boxes, which are typed after.
    typeInto(kPictureBox, pictures.base() + "picture.png");
    ASSERT_TRUE(shelltest::waitUntil([&] { return pictures.requests().size() >= 1; }, 20s));
    typeInto(kWidthBox, "1920");
    typeInto(kHeightBox, "450");
    xdotool("mousemove --window " + id + " " + kPreviewButton + " click 1");
    const auto shown = waitForPreviewWindow(program->pid());
    ASSERT_TRUE(shown) << log();
    const XDisplay::WindowInfo preview = shown->second;

    // The maximised preview covers the main window: bring that to the front, in a corner
    // away from the module, to type in it.
    xdotool("windowmove --sync " + id + " 1260 610");
    xdotool("windowraise " + id);
    auto moduleRows = [&] { return x_.countPixels(preview.id, 200, 80, 40, 4); };
    long tall = 0;
    ASSERT_TRUE(shelltest::waitUntil([&] { return (tall = moduleRows()) > 20000; }, 60s)) << tall;

    typeInto(kHeightBox, "150");
    long shorter = 0;
    EXPECT_TRUE(shelltest::waitUntil(
        [&] {
            shorter = moduleRows();
            return shorter > 0 && shorter < tall / 2;
        },
        20s))
        << tall << " " << shorter;
    // No click: the same process, still one window.
    EXPECT_EQ(previewProcessesOf(program->pid()).size(), 1u);

    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
}

// Killed while the designer types: the next start asks whether to restore, and OK brings
// back exactly what was typed; a normal close leaves nothing to restore.
TEST_P(ProgramPreview, WhatWasTypedBeforeAKillIsRestoredAtTheNextStart)
{
    const auto recovery = data_ / copyProgram("plain").filename() / "recovery.json";
    auto startAndWait = [&](std::unique_ptr<Child>& program, std::string& id) {
        program = start(copyProgram("plain"), {});
        std::optional<XDisplay::WindowInfo> window;
        ASSERT_TRUE(shelltest::waitUntil(
            [&] { return (window = x_.viewableWindow(program->pid(), kMainTitle)).has_value(); }, 30s));
        id = std::to_string(window->id);
    };
    const std::string name = copyProgram("plain").filename().string();
    auto programBox = [&](Child& program) {
        std::vector<XDisplay::WindowInfo> boxes;
        EXPECT_TRUE(shelltest::waitUntil(
            [&] {
                boxes = windowsOf(program.pid(), [&](const std::string& t) { return t == name; });
                return !boxes.empty();
            },
            20s));
        return boxes.empty() ? 0ul : boxes[0].id;
    };

    auto typeWidthAndLink = [&](const std::string& window) {
        xdotool("mousemove --window " + window + " " + kWidthBox + " click 1");
        xdotool("key ctrl+a BackSpace");
        xdotool("type 1666");
        xdotool("mousemove --window " + window + " " + kLinkBox + " click 1");
        xdotool("type 'https://shop.example.com/typed'");
    };
    auto typedIsKept = [&] {
        return shelltest::waitUntil(
            [&] {
                const std::string kept =
                    std::filesystem::exists(recovery) ? shelltest::readFile(recovery) : std::string();
                return kept.find("1666") != std::string::npos &&
                       kept.find("https://shop.example.com/typed") != std::string::npos;
            },
            20s);
    };

    std::unique_ptr<Child> program;
    std::string id;
    startAndWait(program, id);
    EXPECT_FALSE(std::filesystem::exists(recovery));
    typeWidthAndLink(id);
    // Killed once the typing has been kept.
    ASSERT_TRUE(typedIsKept());
    ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
    program->waitFor(20s);

    // Cancel: the window shows what it shows at start, and the file is gone.
    startAndWait(program, id);
    unsigned long question = programBox(*program);
    ASSERT_NE(question, 0ul);
    // Escape answers Cancel; the program's boxes leave with the file not yet removed.
    xdotool("windowfocus --sync " + std::to_string(question) + " key Escape");
    EXPECT_TRUE(shelltest::waitUntil([&] { return !std::filesystem::exists(recovery); }, 20s));
    xdotool("mousemove --window " + id + " " + kGenerateButton + " click 1");
    std::string clipboard;
    EXPECT_TRUE(shelltest::waitUntil(
        [&] {
            clipboard = shelltest::commandOutput("xclip -o -selection clipboard 2>/dev/null");
            return clipboard.find("1920") != std::string::npos;
        },
        20s))
        << clipboard.substr(0, 300);
    EXPECT_EQ(clipboard.find("1666"), std::string::npos);
    if (const unsigned long done = programBox(*program)) x_.requestClose(done);
    ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));

    // Typed and killed again; this time OK restores it.
    typeWidthAndLink(id);
    ASSERT_TRUE(typedIsKept());
    const std::string keptBeforeKill = shelltest::readFile(recovery);
    ASSERT_EQ(::kill(program->pid(), SIGKILL), 0);
    program->waitFor(20s);

    startAndWait(program, id);
    question = programBox(*program);
    ASSERT_NE(question, 0ul);
    xdotool("windowfocus --sync " + std::to_string(question) + " key Return");
    ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));
    xdotool("mousemove --window " + id + " " + kGenerateButton + " click 1");
    EXPECT_TRUE(shelltest::waitUntil(
        [&] {
            clipboard = shelltest::commandOutput("xclip -o -selection clipboard 2>/dev/null");
            return clipboard.find("1666") != std::string::npos &&
                   clipboard.find("https://shop.example.com/typed") != std::string::npos;
        },
        20s))
        << clipboard.substr(0, 300);
    // The file written anew from the restored window holds exactly what was kept.
    EXPECT_TRUE(shelltest::waitUntil(
        [&] { return std::filesystem::exists(recovery) && shelltest::readFile(recovery) == keptBeforeKill; }, 20s));
    if (const unsigned long done = programBox(*program)) x_.requestClose(done);
    ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));

    // A normal close removes the file: the next start asks nothing.
    x_.requestClose(std::stoul(id));
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
    EXPECT_FALSE(std::filesystem::exists(recovery));
}

std::vector<std::string> programsUnderTest() { return {ZOVA_PROGRAM, ZOVA_PRODUCT}; }

INSTANTIATE_TEST_SUITE_P(Builds, ProgramPreview, ::testing::ValuesIn(programsUnderTest()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.index == 0 ? std::string("Direct") : std::string("Product");
                         });

}  // namespace
}  // namespace zova
