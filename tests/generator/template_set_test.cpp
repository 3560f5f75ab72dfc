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

// Readers take the current set while a writer keeps publishing fresh copies of two sets.
// The writer goes on until the readers have seen both sets many times, so readers and
// publications really overlap. A publication that changed a set in place (instead of
// replacing it) would show as a set matching neither, or as a set that changed while a
// reader held it.
TEST(CurrentTemplateSet, ReadersNeverSeeAMixture)
{
    const std::vector<std::shared_ptr<const TemplateSet>> sets = {tagged("one"), tagged("two")};
    publishTemplateSet(std::make_shared<const TemplateSet>(*sets[0]));
    std::atomic<bool> done{false};
    std::atomic<int> mixtures{0};
    std::atomic<int> changedWhileHeld{0};
    std::atomic<long> seen[2] = {0, 0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::shared_ptr<const TemplateSet> held = currentTemplateSet();
                const TemplateSet copy = *held;
                if (copy == *sets[0]) {
                    ++seen[0];
                } else if (copy == *sets[1]) {
                    ++seen[1];
                } else {
                    ++mixtures;
                }
                std::this_thread::yield();
                if (!(*held == copy)) ++changedWhileHeld;
            }
        });
    }
    for (long i = 1; seen[0].load() < 200 || seen[1].load() < 200; ++i) {
        publishTemplateSet(std::make_shared<const TemplateSet>(*sets[i % 2]));
    }
    done = true;
    for (std::thread& t : readers) {
        t.join();
    }
    EXPECT_EQ(mixtures.load(), 0);
    EXPECT_EQ(changedWhileHeld.load(), 0);
}

// The bundled templates, published unconverted: the first reads (several at once) all get
// one and the same converted set; a set published before any read replaces them.
TEST(CurrentTemplateSet, BundledTemplatesConvertedAtTheFirstRead)
{
    const TemplateSet bundled = bundledTemplateSet();
    ASSERT_TRUE(bundled.hasFourParts());

    publishBundledTemplateSet();
    std::vector<std::shared_ptr<const TemplateSet>> read(4);
    std::vector<std::thread> readers;
    for (std::shared_ptr<const TemplateSet>& set : read)
        readers.emplace_back([&set] { set = currentTemplateSet(); });
    for (std::thread& t : readers)
        t.join();
    for (const std::shared_ptr<const TemplateSet>& set : read) {
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(*set, bundled);
        EXPECT_EQ(set, read[0]);
    }
    EXPECT_EQ(currentTemplateSet(), read[0]);

    publishBundledTemplateSet();
    publishTemplateSet(tagged("downloaded"));
    EXPECT_EQ(*currentTemplateSet(), *tagged("downloaded"));
}

}  // namespace
}  // namespace zova
