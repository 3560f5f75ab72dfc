// The real program's diagnostics: quiet by default, and saying what failed and why when
// the usual rules variable switches the category on.
#include "real_program.h"

namespace zova {
namespace {

using namespace std::chrono_literals;
using namespace shelltest;

class ProgramDiagnostics : public RealProgram {};

// The server knows neither page (404), so both workers have a failure to tell.
TEST_P(ProgramDiagnostics, QuietByDefaultAndSpeakingWhenSwitchedOn)
{
    const std::string templateLine = "zova.diagnostics: template download: " + std::string(kServerBase) +
                                     kTemplatePath +
                                     ": status 404, 9 bytes: the page does not yield four non-empty template parts";
    const std::string versionLine = "zova.diagnostics: version check: " + std::string(kServerBase) + kVersionPath +
                                    ": status 404, 9 bytes: the page names no version";
    const struct {
        const char* name;
        std::string rules;
        bool speaks;
    } runs[] = {
        {"default", "", false},
        {"other categories switched on", "qt.qpa.events=false;default.debug=true", false},
        {"switched on", "zova.diagnostics.debug=true", true},
        {"all of the program's categories", "zova.*=true", true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        std::filesystem::remove(dir_.path() / "program.log");
        PageServer server(port_);
        auto program = start(program_, {}, {"QT_LOGGING_RULES=" + run.rules});
        const auto window = waitForWindow(program->pid(), kMainTitle);
        ASSERT_TRUE(window) << log();
        ASSERT_TRUE(server.waitForAnswers(2, 30s));
        if (run.speaks) {
            EXPECT_TRUE(waitUntil(
                [&] {
                    const std::string text = log();
                    return text.find(templateLine) != std::string::npos && text.find(versionLine) != std::string::npos;
                },
                30s))
                << log();
        }
        // Closing waits for the workers: whatever they had to tell is in the log once the
        // program has ended (a worker cut short by the close tells that it was cancelled).
        x_.requestClose(window->id);
        ASSERT_TRUE(exitedWithZero(program->waitFor(20s))) << log();
        if (!run.speaks) {
            EXPECT_EQ(log().find("zova.diagnostics"), std::string::npos) << log();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ProgramDiagnostics, ::testing::Values(std::string(ZOVA_PROGRAM)));

}  // namespace
}  // namespace zova
