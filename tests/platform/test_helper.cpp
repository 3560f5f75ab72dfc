// A helper for the platform tests, started through HelperProcess. Its first input line
// says what to do:
//   "echo"          sends back every byte that follows, until the input ends;
//   "wait"          writes its process id and a line feed, then waits for the input to end;
//   "stay"          writes its process id and a line feed, then never ends by itself, not
//                   even when its input ends;
//   "parent <path>" starts <path> as a helper of its own, tells it "stay", passes on the
//                   line it answers (that helper's process id) and waits for the input to end.
#include "platform/helper_process.h"
#include "platform/helper_side.h"
#include "platform/processes.h"

#include <future>
#include <string>

namespace {

std::string readLine()
{
    std::string line;
    char c;
    while (zova::platform::readHelperInput(&c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void waitForTheEnd()
{
    char buffer[256];
    while (zova::platform::readHelperInput(buffer, sizeof buffer) > 0) {}
}

}  // namespace

int main()
{
    if (!zova::platform::attachHelperToProgram()) return 2;
    const std::string command = readLine();
    if (command == "echo") {
        char buffer[65536];
        long got;
        while ((got = zova::platform::readHelperInput(buffer, sizeof buffer)) > 0)
            if (!zova::platform::writeHelperOutput(std::string_view(buffer, static_cast<std::size_t>(got)))) return 3;
        return 0;
    }
    if (command == "wait") {
        zova::platform::writeHelperOutput(std::to_string(zova::platform::ownProcess().pid) + "\n");
        waitForTheEnd();
        return 0;
    }
    if (command == "stay") {
        zova::platform::writeHelperOutput(std::to_string(zova::platform::ownProcess().pid) + "\n");
        std::promise<void>().get_future().wait();  // never fulfilled
        return 0;
    }
    if (command.rfind("parent ", 0) == 0) {
        zova::platform::HelperProcess child(command.substr(7));
        if (!child.problem().empty() || !child.send("stay\n")) {
            zova::platform::writeHelperOutput("failed: " + child.problem() + "\n");
            return 4;
        }
        std::string answer;
        while (answer.find('\n') == std::string::npos &&
               child.receive(answer, 1000) != zova::platform::HelperProcess::Received::End) {}
        zova::platform::writeHelperOutput(answer);
        waitForTheEnd();
        return 0;
    }
    return 5;
}
