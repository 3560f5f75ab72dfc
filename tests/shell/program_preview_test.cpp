// The preview of the real program when its browser engine fails: the plugin library broken,
// the browser's helper program missing or ending at start, the browser's process for the
// page killed. Each time the program says so in a message box and the main window keeps
// what was typed in it; closing it still ends everything with exit code 0.
#include "http/http_request.h"
#include "shell/server_base.h"
#include "test_support.h"
#include "support/x_display.h"

#include <gtest/gtest.h>

#include <dirent.h>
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
#include <stdexcept>
#include <set>
#include <sstream>

namespace zova {
namespace {

using namespace std::chrono_literals;
using shelltest::Child;
using shelltest::PageServer;
using shelltest::TempDir;
using zova::testing::XDisplay;

const std::string kMainTitle = "轮播工坊zovazedador";
const std::string kPreviewTitlePrefix = "【效果预览窗口】";

void xdotool(const std::string& arguments) { ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments; }

// The processes below `root`, at any depth.
std::set<pid_t> descendantsOf(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    DIR* dir = ::opendir("/proc");
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent) children.emplace(parent, std::stoi(entry->d_name));
    }
    if (dir) ::closedir(dir);
    std::set<pid_t> found;
    std::vector<pid_t> open{root};
    while (!open.empty()) {
        const pid_t p = open.back();
        open.pop_back();
        for (auto [it, end] = children.equal_range(p); it != end; ++it) {
            if (found.insert(it->second).second) open.push_back(it->second);
        }
    }
    return found;
}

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

bool exitedWithZero(const std::optional<int>& status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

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

    // A copy whose preview plugin is a broken file: next to the program started directly, or
    // packed in the product's archive in place of the real one.
    std::filesystem::path programWithBrokenPlugin()
    {
        const auto dir = dir_.path() / "broken";
        std::filesystem::create_directory(dir);
        const auto plugin = dir / "zova-preview.so";
        shelltest::writeFile(plugin, "\x7f" "ELF, but no library");
        if (!product()) return copyProgram("broken");
        const auto path = dir / ("zovazedador-preview" + std::to_string(::getpid()) + "-broken");
        const std::string pack = std::string(ZOVA_PACK) + " --folder-name zovazedador-broken -o " + path.string() + " " +
                                 ZOVA_LAUNCHER + " " + ZOVA_KERNEL + " zova-preview.so=" + plugin.string();
        EXPECT_EQ(std::system(pack.c_str()), 0) << pack;
        return path;
    }

    std::unique_ptr<Child> start(const std::filesystem::path& program, const std::vector<std::string>& environment)
    {
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + runtime_.string(), "QTWEBENGINE_DISABLE_SANDBOX=1",
                                     "QT_LOGGING_RULES=zova.preview=true"};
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

    XDisplay x_;
    TempDir dir_;
    std::filesystem::path runtime_;
    std::filesystem::path log_ = dir_.path() / "program.log";
};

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
    } catch (const std::runtime_error&) {
    }
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool brokenPlugin;
        bool killPageProcess;
        const char* logged;
    };
    const Case cases[] = {
        {"plugin broken", {}, true, false, "the browser engine cannot be loaded"},
        {"helper program missing", {"QTWEBENGINEPROCESS_PATH=/nonexistent/QtWebEngineProcess"}, false, false,
         "the browser's helper program is missing"},
        {"helper program ends at start", {"QTWEBENGINEPROCESS_PATH=/bin/false"}, false, false,
         "the browser process of the page ended"},
        {"page's process killed", {}, false, true, "the browser process of the page ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log_);
        const auto programPath = c.brokenPlugin ? programWithBrokenPlugin() : copyProgram("plain");
        const std::string name = programPath.filename().string();
        auto program = start(programPath, c.environment);
        std::optional<XDisplay::WindowInfo> window;
        ASSERT_TRUE(shelltest::waitUntil([&] { return (window = x_.viewableWindow(program->pid(), kMainTitle)).has_value(); }, 30s))
            << log();

        // Type a module width of our own.
        const std::string id = std::to_string(window->id);
        xdotool("mousemove --window " + id + " 83 20 click 1");
        xdotool("key ctrl+a");
        xdotool("type 1777");

        xdotool("mousemove --window " + id + " 238 446 click 1");  // 按钮_预览效果
        std::set<pid_t> helpers;
        if (c.killPageProcess) {
            ASSERT_TRUE(shelltest::waitUntil([&] {
                return !windowsOf(program->pid(), [](const std::string& t) { return t.rfind(kPreviewTitlePrefix, 0) == 0; }).empty();
            }, 60s)) << log();
            // The browser's processes for pages are forked from its zygote helper, a child of
            // the program: they are the helpers one level further down.
            std::vector<pid_t> pages;
            ASSERT_TRUE(shelltest::waitUntil([&] {
                helpers = descendantsOf(program->pid());
                pages.clear();
                for (pid_t p : helpers) {
                    if (parentOf(p) != program->pid()) pages.push_back(p);
                }
                return !pages.empty();
            }, 30s));
            for (pid_t page : pages) EXPECT_EQ(::kill(page, SIGKILL), 0);
        }

        // A message box of the program's own (its title is the program's name); the preview
        // window is gone, the program and its main window stay.
        std::vector<XDisplay::WindowInfo> boxes;
        ASSERT_TRUE(shelltest::waitUntil([&] {
            boxes = windowsOf(program->pid(), [&](const std::string& t) { return t == name; });
            return !boxes.empty();
        }, 60s)) << log();
        EXPECT_TRUE(program->running());
        EXPECT_TRUE(x_.viewableWindow(program->pid(), kMainTitle).has_value());
        EXPECT_TRUE(windowsOf(program->pid(), [](const std::string& t) { return t.rfind(kPreviewTitlePrefix, 0) == 0; }).empty());
        EXPECT_NE(log().find(c.logged), std::string::npos) << log();
        helpers.merge(descendantsOf(program->pid()));
        x_.requestClose(boxes[0].id);
        ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));

        // The typed width is still there: it reaches the generated module.
        xdotool("mousemove --window " + id + " 562 446 click 1");  // 按钮1, "生成并复制代码"
        std::string clipboard;
        EXPECT_TRUE(shelltest::waitUntil([&] {
            clipboard = shelltest::commandOutput("xclip -o -selection clipboard 2>/dev/null");
            return clipboard.find("1777") != std::string::npos;
        }, 20s)) << clipboard.substr(0, 300);
        for (const auto& w : windowsOf(program->pid(), [&](const std::string& t) { return t == name; })) x_.requestClose(w.id);
        ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));

        x_.requestClose(window->id);
        EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
        EXPECT_TRUE(shelltest::waitUntil([&] {
            for (pid_t helper : helpers) {
                if (::kill(helper, 0) == 0) return false;
            }
            return true;
        }, 20s)) << "helper processes outlived the program";
    }
}

std::vector<std::string> programsUnderTest() { return {ZOVA_PROGRAM, ZOVA_PRODUCT}; }

INSTANTIATE_TEST_SUITE_P(Builds, ProgramPreview, ::testing::ValuesIn(programsUnderTest()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.index == 0 ? std::string("Direct") : std::string("Product");
                         });

}  // namespace
}  // namespace zova
