// The real program under X, run from a copy under a name of the test's own so that no
// other running copy of it takes part; its requests go to the build's server base, which
// the tests' server takes over.
#pragma once

#include "http/http_request.h"
#include "shell/server_base.h"
#include "support/x_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zova::shelltest {

using namespace std::chrono_literals;
using testing::ClipboardManager;
using testing::XDisplay;

inline const std::string kMainTitle = "轮播工坊zovazedador";
// Switches the program's diagnostics on (they go to its log).
inline const std::string kDiagnosticsOn = "QT_LOGGING_RULES=zova.diagnostics.debug=true";
inline const std::string kTemplatePath = "forum.php?mod=viewthread&tid=4";
inline const std::string kVersionPath = "forum.php?mod=viewthread&tid=5";

inline std::string versionPage(const std::string& version)
{
    return "<html><head><title>zovazedador" + version +
           "发布</title></head><body><table><tr>"
           "<td class=\"t_f\" id=\"postmessage_1\"><a "
           "href=\"http://127.0.0.1:9/zova\">下载</a></td></tr></table></body></html>";
}

inline bool exitedWithZero(const std::optional<int>& status)
{
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// The program as built directly, and the product (the launcher with the packed program)
// when the build makes one.
inline std::vector<std::string> programsUnderTest()
{
    std::vector<std::string> programs{ZOVA_PROGRAM};
#ifdef ZOVA_PRODUCT
    programs.push_back(ZOVA_PRODUCT);
#endif
    return programs;
}

class RealProgram : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        ASSERT_TRUE(x_.ok()) << "cannot open the display " << std::getenv("DISPLAY");
        const Text base(kServerBase);
        if (hostOfUrl(base) != Text("127.0.0.1") && hostOfUrl(base) != Text("localhost")) {
            GTEST_SKIP() << "the build's server base is not on this machine: " << kServerBase;
        }
        port_ = portOfUrl(base);
        name_ = "zovazedador-test" + std::to_string(::getpid());
        program_ = copyProgram(name_);
        runtime_ = dir_.path() / "runtime";
        std::filesystem::create_directory(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
    }

    std::filesystem::path copyProgram(const std::string& name)
    {
        const auto path = dir_.path() / name;
        std::filesystem::copy_file(GetParam(), path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    std::unique_ptr<Child> start(const std::filesystem::path& program, const std::vector<std::string>& args = {},
                                 const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> all{"XDG_RUNTIME_DIR=" + runtime_.string(), "QTWEBENGINE_DISABLE_SANDBOX=1"};
        all.insert(all.end(), environment.begin(), environment.end());
        return std::make_unique<Child>(program.string(), args, all, (dir_.path() / "program.log").string());
    }

    std::optional<XDisplay::WindowInfo> waitForWindow(pid_t pid, const std::string& title)
    {
        std::optional<XDisplay::WindowInfo> found;
        waitUntil([&] { return (found = x_.viewableWindow(pid, title)).has_value(); }, 30s);
        return found;
    }

    // A viewable window of the process other than `known` (the question beside the main
    // window), once one shows.
    std::optional<XDisplay::WindowInfo> waitForOtherWindow(pid_t pid, unsigned long known)
    {
        std::optional<XDisplay::WindowInfo> other;
        waitUntil(
            [&] {
                for (const auto& w : x_.viewableWindowsOf(pid)) {
                    if (w.id != known) other = w;
                }
                return other.has_value();
            },
            30s);
        return other;
    }

    std::string log() { return readFile(dir_.path() / "program.log"); }
    // Waits until the program's log holds `text`; the program tells what its background
    // work decided when started with kDiagnosticsOn in its environment.
    bool waitForLog(const std::string& text)
    {
        return waitUntil([&] { return log().find(text) != std::string::npos; }, 30s);
    }

    XDisplay x_;
    TempDir dir_;
    int port_ = 0;
    std::string name_;
    std::filesystem::path program_;
    std::filesystem::path runtime_;
};

}  // namespace zova::shelltest
