// The program-wide current set. Kept in its own test program: it checks the state the
// process starts with.
#include "generator/template_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zova {
namespace {

std::shared_ptr<const TemplateSet> tagged(const std::string& tag)
{
    return std::make_shared<const TemplateSet>(
        TemplateSet{Text("card " + tag), Text("slide " + tag), Text("thumb page " + tag), Text("thumb " + tag)});
}

TEST(CurrentTemplateSet, StartsEmptyAndIsReplacedAsAWhole)
{
    const std::shared_ptr<const TemplateSet> initial = currentTemplateSet();
    ASSERT_NE(initial, nullptr);
    EXPECT_TRUE(initial->isEmpty());

    publishTemplateSet(tagged("A"));
    const std::shared_ptr<const TemplateSet> a = currentTemplateSet();
    EXPECT_EQ(a->thumbFragment, Text("thumb A"));
    EXPECT_TRUE(a->hasFourParts());

    publishTemplateSet(tagged("B"));
    // A reader that took the old set keeps it whole.
    EXPECT_EQ(*a, *tagged("A"));
    EXPECT_EQ(*currentTemplateSet(), *tagged("B"));

    // Publishing nothing gives the empty set, never a null one.
    publishTemplateSet(nullptr);
    ASSERT_NE(currentTemplateSet(), nullptr);
    EXPECT_TRUE(currentTemplateSet()->isEmpty());
}

TEST(CurrentTemplateSet, ReadersNeverSeeAMixture)
{
    const std::vector<std::shared_ptr<const TemplateSet>> sets = {tagged("one"), tagged("two")};
    publishTemplateSet(sets[0]);
    std::atomic<bool> done{false};
    std::atomic<int> mixtures{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::shared_ptr<const TemplateSet> seen = currentTemplateSet();
                if (!(*seen == *sets[0]) && !(*seen == *sets[1])) {
                    ++mixtures;
                }
                ++reads;
            }
        });
    }
    for (int i = 0; i < 20000; ++i) {
        // Fresh copies, so a torn publication could not hide behind shared storage.
        publishTemplateSet(std::make_shared<const TemplateSet>(*sets[i % 2]));
    }
    while (reads.load() < 1000) {
        std::this_thread::yield();
    }
    done = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(mixtures.load(), 0);
}

}  // namespace
}  // namespace zova
