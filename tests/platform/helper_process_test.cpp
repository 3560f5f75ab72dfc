// The helper process and its channel, and the process list, against a real helper
// (test_helper.cpp).
#include "platform/helper_process.h"
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace zova::platform {
namespace {

using Received = HelperProcess::Received;

// Reads from the helper until `done` says the collected output is complete, the helper
// ends or 20 seconds pass; returns what arrived.
template <typename Done>
std::string receiveUntil(HelperProcess& helper, Done done)
{
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done(output) && std::chrono::steady_clock::now() < deadline) {
        if (helper.receive(output, 100) == Received::End) break;
    }
    return output;
}

std::string firstLine(HelperProcess& helper)
{
    std::string line = receiveUntil(helper, [](const std::string& out) { return out.find('\n') != std::string::npos; });
    return line.substr(0, line.find('\n'));
}

std::optional<ProcessEntry> findProcess(long pid)
{
    const auto processes = userProcesses();
    const auto found =
        std::find_if(processes.begin(), processes.end(), [pid](const ProcessEntry& p) { return p.pid == pid; });
    if (found == processes.end()) return std::nullopt;
    return *found;
}

// Waits up to 20 seconds for `condition`.
template <typename Condition>
bool waitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(HelperProcess, BytesGoBothWaysAndTheEndIsSeen)
{
    HelperProcess helper(ZOVA_TEST_HELPER);
    ASSERT_EQ(helper.problem(), "");
    // Nothing written yet: a look with a short wait comes back empty-handed.
    std::string nothing;
    EXPECT_EQ(helper.receive(nothing, 50), Received::Nothing);
    EXPECT_EQ(nothing, "");

    std::string bytes(3 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 % 256);
    ASSERT_TRUE(helper.send("echo\n"));
    // The helper answers while the rest is still being written: send from another thread.
    std::thread writer([&] { EXPECT_TRUE(helper.send(bytes)); });
    const std::string echoed = receiveUntil(helper, [&](const std::string& out) { return out.size() >= bytes.size(); });
    writer.join();
    EXPECT_TRUE(echoed == bytes) << echoed.size() << " of " << bytes.size() << " bytes";

    helper.kill();
    std::string after;
    EXPECT_TRUE(waitUntil([&] { return helper.receive(after, 100) == Received::End; }));
}

TEST(HelperProcess, AProgramThatCannotStartSaysWhy)
{
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-zova-helper").string();
    EXPECT_FALSE(isRunnableProgram(missing));
    EXPECT_TRUE(isRunnableProgram(ZOVA_TEST_HELPER));
    HelperProcess helper(missing);
    EXPECT_NE(helper.problem(), "");
    EXPECT_FALSE(helper.send("echo\n"));
    std::string output;
    EXPECT_EQ(helper.receive(output, 10), Received::End);
}

// A helper's own helper ends when the helper is killed: however a program ends, the
// helpers it started go with it.
TEST(HelperProcess, AHelperNeverOutlivesTheProgramThatStartedIt)
{
    HelperProcess parent(ZOVA_TEST_HELPER);
    ASSERT_EQ(parent.problem(), "");
    ASSERT_TRUE(parent.send(std::string("parent ") + ZOVA_TEST_HELPER + "\n"));
    const std::string line = firstLine(parent);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.find("failed"), std::string::npos) << line;
    const long child = std::stol(line);
    ASSERT_TRUE(findProcess(child).has_value());

    parent.kill();
    EXPECT_TRUE(waitUntil([&] { return !findProcess(child); })) << "process " << child << " still runs";
}

// The list holds this process under its executable's name and a helper started from a
// copy under another name, started after this one; the user's id is the same each time.
TEST(Processes, TheListShowsRunningProcessesByExecutableName)
{
    const ProcessEntry self = ownProcess();
    ASSERT_FALSE(self.executableName.empty());
    const auto listedSelf = findProcess(self.pid);
    ASSERT_TRUE(listedSelf.has_value());
    EXPECT_EQ(listedSelf->executableName, self.executableName);
    EXPECT_EQ(listedSelf->startTicks, self.startTicks);

    const std::filesystem::path original(ZOVA_TEST_HELPER);
    const auto folder = std::filesystem::temp_directory_path() / ("zova-processes-" + std::to_string(self.pid));
    std::filesystem::create_directories(folder);
    const auto copy = folder / ("ZovaProbe-Copy" + original.extension().string());
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    {
        HelperProcess probe(copy.string());
        ASSERT_EQ(probe.problem(), "");
        ASSERT_TRUE(probe.send("wait\n"));
        const std::string line = firstLine(probe);
        ASSERT_FALSE(line.empty());
        const auto listed = findProcess(std::stol(line));
        ASSERT_TRUE(listed.has_value());
        EXPECT_EQ(listed->executableName, copy.filename().string());
        EXPECT_GE(listed->startTicks, self.startTicks);
        EXPECT_GT(listed->startTicks, 0u);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    EXPECT_FALSE(currentUserId().empty());
    EXPECT_EQ(currentUserId(), currentUserId());
}

}  // namespace
}  // namespace zova::platform
