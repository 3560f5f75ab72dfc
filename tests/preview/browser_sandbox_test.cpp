// When the embedded browser would refuse to start.
#include "preview/browser_sandbox.h"

#include <gtest/gtest.h>

namespace zova {
namespace {

TEST(BrowserSandbox, OnlyRootWithTheSandboxOnIsRefused)
{
    // Null in disable or flags means not set, which differs from empty: root with both null is
    // blocked, while root with an empty disable is not.
    struct Case {
        bool root;
        const char* disable;
        const char* flags;
        bool blocked;
    };
    // The flag has to match as a whole word: --no-sandbox counts alone or between others, even
    // after two spaces, while --no-sandboxing only begins with it and leaves root blocked.
    const Case cases[] = {
        {false, nullptr, nullptr, false},
        {true, nullptr, nullptr, true},
        {true, "1", nullptr, false},
        {true, "", nullptr, false},  // set, even empty, is enough for the engine
        {true, nullptr, "--no-sandbox", false},
        {true, nullptr, "--disable-gpu  --no-sandbox --no-first-run", false},
        {true, nullptr, "--disable-gpu", true},
        {true, nullptr, "--no-sandboxing", true},
        {false, nullptr, "--disable-gpu", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sandboxBlocksBrowser(c.root, c.disable, c.flags), c.blocked)
            << "root " << c.root << " disable " << (c.disable ? c.disable : "(unset)") << " flags "
            << (c.flags ? c.flags : "(unset)");
    }
}

}  // namespace
}  // namespace zova
