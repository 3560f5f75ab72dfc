// The real program under X: the bytes of its two requests, the version page deciding
// whether it asks, closing the main window while a server never answers, and a second
// copy giving way to the first.
#include "real_program.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace zova {
namespace {

using namespace std::chrono_literals;
using namespace shelltest;

// What the server receives: the request line, Host, the user agent, and exactly the
// header text of a plain GET, in its order.
void expectPlainGet(const std::string& head, const std::string& path)
{
    const std::string url = std::string(kServerBase) + path;
    const std::string host = hostOfUrl(Text(kServerBase), true).bytes();
    const std::string expected = "GET /" + path + " HTTP/1.1\r\n" + "Host: " + host + "\r\n" +
                                 "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n" +
                                 "Accept: */*\r\n" + "Referer: " + url + "\r\n" + "Accept-Language: zh-cn\r\n" +
                                 "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
    EXPECT_EQ(head, expected);
}

TEST_P(RealProgram, RequestsBothPagesAndAsksNothingForItsOwnVersion)
{
    PageServer server(port_);
    server.setPage("/" + kVersionPath, versionPage("1.0"));
    // The command line is not read: neither Qt's options nor anything else change a thing.
    auto program = start(program_, {"-platform", "offscreen", "http://127.0.0.2:1/"}, {kDiagnosticsOn});
    const auto window = waitForWindow(program->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();
    ASSERT_TRUE(server.waitForAnswers(2, 30s));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::sort(requests.begin(), requests.end(), [](const std::string& a, const std::string& b) {
        return PageServer::targetOf(a) < PageServer::targetOf(b);
    });
    expectPlainGet(requests[0], kTemplatePath);
    expectPlainGet(requests[1], kVersionPath);

    // The version check has decided: it asks nothing, and only the main window is on screen.
    ASSERT_TRUE(waitForLog("zova.diagnostics: version check: no question is asked")) << log();
    EXPECT_EQ(log().find("the question is asked"), std::string::npos) << log();
    const auto windows = x_.viewableWindowsOf(program->pid());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, kMainTitle);

    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
}

TEST_P(RealProgram, NewerVersionShowsTheQuestionBesideTheMainWindow)
{
    PageServer server(port_);
    server.setPage("/" + kVersionPath, versionPage("1.1"));
    auto program = start(program_);
    const auto window = waitForWindow(program->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();

    const auto question = waitForOtherWindow(program->pid(), window->id);
    ASSERT_TRUE(question) << log();
    // The question has no title of its own: the platform's default, the program's name.
    EXPECT_EQ(question->title, name_);

    // Closing the main window with the question open still ends the program.
    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
}

// OK on the question opens the link of the version page with the system's opener, also
// when the link has blanks around it and a space inside; the program (also the packed
// product) has found Qt's Chinese texts.
TEST_P(RealProgram, OkOnTheQuestionOpensALinkWithBlanks)
{
    PageServer server(port_);
    server.setPage(
        "/" + kVersionPath,
        "<html><head><title>zovazedador1.1发布</title></head><body><table><tr>"
        "<td class=\"t_f\" id=\"postmessage_1\"><a href=\" http://127.0.0.1:9/download/zova 1.1.zip \">下载</a>"
        "</td></tr></table></body></html>");
    // The system's opener: a stand-in that writes down what it was asked to open.
    const auto bin = dir_.path() / "bin";
    std::filesystem::create_directory(bin);
    const auto opened = dir_.path() / "opened";
    shelltest::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + opened.string() + ".part'\n" +
                                               "mv '" + opened.string() + ".part' '" + opened.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    auto program = start(program_, {},
                         {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"),
                          "QT_LOGGING_RULES=zova.translations.info=true"});
    const auto window = waitForWindow(program->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();
    const auto question = waitForOtherWindow(program->pid(), window->id);
    ASSERT_TRUE(question) << log();
    // OK is the default button.
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(question->id) + " key Return").c_str()), 0);
    ASSERT_TRUE(shelltest::waitUntil([&] { return std::filesystem::exists(opened); }, 30s)) << log();
    EXPECT_EQ(shelltest::readFile(opened), "http://127.0.0.1:9/download/zova%201.1.zip\n");
    EXPECT_NE(log().find("qtbase_zh_CN.qm"), std::string::npos) << log();

    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
}

// However the main window goes, the program ends with exit code 0, also while both
// workers wait for a server that never answers.
TEST_P(RealProgram, ClosingEndsItWhileTheServerNeverAnswers)
{
    const std::pair<const char*, void (XDisplay::*)(unsigned long)> ways[] = {
        {"closed by the user", &XDisplay::requestClose},
        {"destroyed by another client", &XDisplay::destroyWindow},
        {"its connection killed", &XDisplay::killClient},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        PageServer server(port_, /*silent=*/true);
        auto program = start(program_);
        const auto window = waitForWindow(program->pid(), kMainTitle);
        ASSERT_TRUE(window) << log();
        // Both workers are now waiting for an answer that never comes.
        ASSERT_TRUE(server.waitForRequests(2, 30s));

        (x_.*way)(window->id);
        EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
    }
}

// The children of `pid` whose command name is `name`.
std::set<pid_t> childrenNamed(pid_t pid, const std::string& name)
{
    std::set<pid_t> found;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream children(task.path() / "children");
        pid_t child;
        while (children >> child) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string command;
            std::getline(comm, command);
            if (command == name) found.insert(child);
        }
    }
    return found;
}

// The requests run in helper processes: the program's own process never maps libcurl, the
// TLS libraries or Qt Network, each waiting request is a zova-fetch child, and closing the
// window leaves none of them behind.
TEST_P(RealProgram, RequestsRunInHelpersThatEndWithTheProgram)
{
    PageServer server(port_, /*silent=*/true);
    auto program = start(program_);
    const auto window = waitForWindow(program->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();
    ASSERT_TRUE(server.waitForRequests(2, 30s));

    const std::set<pid_t> helpers = childrenNamed(program->pid(), "zova-fetch");
    EXPECT_EQ(helpers.size(), 2u);
    std::ifstream maps("/proc/" + std::to_string(program->pid()) + "/maps");
    std::string line;
    bool sawQtWidgets = false;
    while (std::getline(maps, line)) {
        sawQtWidgets = sawQtWidgets || line.find("libQt6Widgets") != std::string::npos;
        for (const char* library : {"libcurl", "libssl", "libcrypto", "libgnutls", "libQt6Network"})
            EXPECT_EQ(line.find(library), std::string::npos) << line;
    }
    EXPECT_TRUE(sawQtWidgets) << "the maps of the program's own process were not read";

    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (const pid_t helper : helpers) {
        while (::kill(helper, 0) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_NE(::kill(helper, 0), 0) << "zova-fetch " << helper << " outlived the program";
    }
}

TEST_P(RealProgram, SecondCopyRaisesTheFirstAndEnds)
{
    PageServer server(port_);
    auto first = start(program_);
    const auto window = waitForWindow(first->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();

    // Cover the first copy's window with a window of the test's own.
    const unsigned long cover = x_.createCover(window->x, window->y, window->width, window->height);
    ASSERT_GT(x_.stackIndex(cover), x_.stackIndex(window->id));

    // The same file name, also in other letter case, gives way to the first copy.
    std::filesystem::path upper = dir_.path() / "upper";
    std::filesystem::create_directory(upper);
    std::string upperName = name_;
    for (char& c : upperName)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::filesystem::copy_file(program_, upper / upperName);
    std::filesystem::permissions(upper / upperName, std::filesystem::perms::owner_all);
    for (const auto& path : {program_, upper / upperName}) {
        SCOPED_TRACE(path.string());
        auto second = start(path);
        EXPECT_TRUE(exitedWithZero(second->waitFor(30s))) << log();
        EXPECT_TRUE(first->running());
    }
    EXPECT_GT(x_.stackIndex(window->id), x_.stackIndex(cover));
    x_.destroyWindow(cover);

    // A copy under another file name is a program of its own: it runs beside the first.
    auto other = start(copyProgram(name_ + "-other"));
    const auto otherWindow = waitForWindow(other->pid(), kMainTitle);
    ASSERT_TRUE(otherWindow) << log();
    EXPECT_TRUE(first->running());
    x_.requestClose(otherWindow->id);
    EXPECT_TRUE(exitedWithZero(other->waitFor(20s))) << log();

    EXPECT_TRUE(first->running());
    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(first->waitFor(20s))) << log();
}

// A left click at a point of a window, given in the window's own coordinates.
void clickAt(unsigned long window, int x, int y)
{
    const std::string command = "xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
                                std::to_string(y) + " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Another process under the program's file name that never answers: the new copy gives
// way (terminating nothing); once such a process has ended, a new copy starts normally,
// also when it ends while the new copy is trying to reach it.
TEST_P(RealProgram, SameNamedProcessThatNeverAnswers)
{
    PageServer server(port_);
    const auto sleeper = dir_.path() / "sleeper";
    std::filesystem::create_directory(sleeper);
    std::filesystem::copy_file("/bin/sleep", sleeper / name_);
    std::filesystem::permissions(sleeper / name_, std::filesystem::perms::owner_all);

    {
        Child other((sleeper / name_).string(), {"120"});
        auto program = start(program_);
        EXPECT_TRUE(exitedWithZero(program->waitFor(60s))) << log();
        EXPECT_TRUE(other.running());
    }
    {
        Child other((sleeper / name_).string(), {"3"});
        auto program = start(program_);
        const auto window = waitForWindow(program->pid(), kMainTitle);
        ASSERT_TRUE(window) << log();
        EXPECT_FALSE(other.running());
        x_.requestClose(window->id);
        EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
    }
}

// The template page on the server decides the generated module: the four parts of a
// page rendered for the test reach the clipboard through the generate button.
TEST_P(RealProgram, TemplatePageOnTheServerDecidesTheGeneratedModule)
{
    const std::string page = std::string("<html><body>") +
                             "<table cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"t_f\" id=\"postmessage_4\">" +
                             "&lt;div id=&quot;served-card&quot;&gt;CARD FROM THE SERVER&lt;/div&gt;<br />\n|" +
                             "&lt;p&gt;slide&lt;/p&gt;|&lt;div&gt;thumb page&lt;/div&gt;|&lt;i&gt;thumb&lt;/i&gt;" +
                             "</td></tr></table></body></html>";
    PageServer server(port_);
    server.setPage("/" + kTemplatePath, page);
    server.setPage("/" + kVersionPath, versionPage("1.0"));
    auto program = start(program_, {}, {kDiagnosticsOn});
    const auto window = waitForWindow(program->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();
    ASSERT_TRUE(server.waitForAnswers(2, 30s));
    // The downloaded templates replace the bundled ones before the button is pressed.
    ASSERT_TRUE(waitForLog("zova.diagnostics: template download: the downloaded templates are in use")) << log();

    clickAt(window->id, 477 + 85, 425 + 21);  // 按钮1, "生成并复制代码"
    std::string clipboard;
    shelltest::waitUntil(
        [&] {
            clipboard = commandOutput("xclip -o -selection clipboard 2>/dev/null");
            return clipboard.find("served-card") != std::string::npos;
        },
        20s);
    EXPECT_NE(clipboard.find("<div id=\"served-card\">CARD FROM THE SERVER</div>\n"), std::string::npos) << clipboard;

    // Dismiss the confirmation, then close.
    for (const auto& w : x_.viewableWindowsOf(program->pid())) {
        if (w.id != window->id) x_.requestClose(w.id);
    }
    ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));
    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
}

// Closing the main window while the preview shows the module ends the program, and the
// browser's helper processes end with it.
TEST_P(RealProgram, ClosingWithThePreviewOpenEndsEverything)
{
    PageServer server(port_);
    auto program = start(program_);
    const auto window = waitForWindow(program->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();

    clickAt(window->id, 180 + 58, 425 + 21);  // 按钮_预览效果
    // The preview window belongs to the preview process, a child of the program; the
    // browser runs its pages in helper processes of that one.
    std::set<pid_t> helpers;
    ASSERT_TRUE(shelltest::waitUntil(
        [&] {
            helpers = childrenOf(program->pid());
            for (pid_t child : helpers) {
                if (!x_.viewableWindowsOf(child).empty()) {
                    for (pid_t grandchild : childrenOf(child))
                        helpers.insert(grandchild);
                    return helpers.size() > 1;
                }
            }
            return false;
        },
        60s))
        << log();

    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
    EXPECT_TRUE(shelltest::waitUntil(
        [&] {
            for (pid_t helper : helpers) {
                if (::kill(helper, 0) == 0) return false;
            }
            return true;
        },
        20s))
        << helpers.size() << " helper processes outlived the program";
}

// The module copied by the generate button outlives the program: when the main window
// closes, the clipboard text is handed to the session's clipboard manager first.
TEST_P(RealProgram, CopiedModuleIsHandedToTheClipboardManagerAtClose)
{
    shelltest::ClipboardManager manager;
    ASSERT_TRUE(manager.ok());
    PageServer server(port_);
    auto program = start(program_);
    const auto window = waitForWindow(program->pid(), kMainTitle);
    ASSERT_TRUE(window) << log();

    clickAt(window->id, 477 + 85, 425 + 21);  // 按钮1, "生成并复制代码"
    std::string clipboard;
    ASSERT_TRUE(shelltest::waitUntil(
        [&] {
            clipboard = commandOutput("xclip -o -selection clipboard 2>/dev/null");
            return clipboard.find("zova") != std::string::npos;
        },
        20s));
    for (const auto& w : x_.viewableWindowsOf(program->pid())) {
        if (w.id != window->id) x_.requestClose(w.id);
    }
    ASSERT_TRUE(shelltest::waitUntil([&] { return x_.viewableWindowsOf(program->pid()).size() == 1; }, 20s));

    x_.requestClose(window->id);
    EXPECT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
    EXPECT_EQ(manager.saved(), std::vector<std::string>{clipboard});
}

INSTANTIATE_TEST_SUITE_P(Builds, RealProgram, ::testing::ValuesIn(programsUnderTest()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.index == 0 ? std::string("Direct") : std::string("Product");
                         });

}  // namespace
}  // namespace zova
