// The local channel between processes of one user: a line each way, and the ways asking
// fails. (Refusing another user's process needs a second user, which the test machine
// does not give; see the report of the port.)
#include "platform/local_channel.h"
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace zova::platform {
namespace {

std::string testAddress(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path().string();
    return localChannelAddress(folder, "zova-channel-test-" + std::to_string(ownProcess().pid) + "-" + name);
}

TEST(LocalChannel, ALineIsAnsweredAndTheAddressGoesWithTheListener)
{
    const std::string address = testAddress("answer");
    std::vector<std::string> lines;
    {
        LocalListener listener(address, [&](const std::string& line) {
            lines.push_back(line);
            return line == "raise\n" ? std::string("raised\n") : std::string();
        });
        ASSERT_TRUE(listener.listening()) << listener.problem();

        const struct {
            std::string send;
            LocalAsk result;
            std::string answer;
        } cases[] = {
            {"raise\n", LocalAsk::Answered, "raised\n"},
            {"raise\nmore after the line", LocalAsk::Answered, "raised\n"},
            {"something else\n", LocalAsk::NoAnswer, ""},
            {std::string(200, 'x'), LocalAsk::NoAnswer, ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.send);
            std::string answer;
            std::string problem;
            EXPECT_EQ(askLocalListener(address, c.send, 2000, answer, problem), c.result) << problem;
            EXPECT_EQ(answer, c.answer);
        }
        // The listener saw each line up to its line feed, a long one cut at the limit.
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[1], "raise\n");
        EXPECT_EQ(lines[3], std::string(kLocalLineLimit, 'x'));
    }
    // Gone with the listener: nobody listens any more.
    std::string answer;
    std::string problem;
    EXPECT_EQ(askLocalListener(address, "raise\n", 500, answer, problem), LocalAsk::NotListening);
    EXPECT_NE(problem, "");
}

TEST(LocalChannel, AnAddressNobodyListensOnOrThatCannotBeUsed)
{
    std::string answer;
    std::string problem;
    EXPECT_EQ(askLocalListener(testAddress("nobody"), "raise\n", 500, answer, problem), LocalAsk::NotListening);
    EXPECT_NE(problem, "");

    LocalListener unusable(testAddress(std::string(300, 'n')), [](const std::string&) { return std::string(); });
    EXPECT_FALSE(unusable.listening());
    EXPECT_NE(unusable.problem(), "");
}

// Two listeners never share an address: on a socket file the later one takes the file
// over (only the copy that stays listens), on a pipe the later one is refused.
TEST(LocalChannel, OneListenerAnswersPerAddress)
{
    const std::string address = testAddress("twice");
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    LocalListener one(address, [&](const std::string&) {
        ++first;
        return std::string("one\n");
    });
    ASSERT_TRUE(one.listening()) << one.problem();
    LocalListener two(address, [&](const std::string&) {
        ++second;
        return std::string("two\n");
    });
    std::string answer;
    std::string problem;
    ASSERT_EQ(askLocalListener(address, "who\n", 2000, answer, problem), LocalAsk::Answered) << problem;
    EXPECT_EQ(answer, two.listening() ? "two\n" : "one\n");
    EXPECT_EQ(first + second, 1);
}

}  // namespace
}  // namespace zova::platform
