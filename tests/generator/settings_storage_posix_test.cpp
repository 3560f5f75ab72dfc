// Saving and reading settings files: what only POSIX systems have (permissions, links,
// file size limits, pipes and devices).
#include "generator/settings_storage.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

namespace zova {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::TempFolder;
using test::writeFile;

TEST(SettingsStoragePosix, ReplacingKeepsPermissionsAndFollowsLinks)
{
    TempFolder folder;
    const fs::path file = folder.path / "设置.json";
    ASSERT_TRUE(platform::replaceFile(file, "first").ok());
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(platform::replaceFile(file, "second, longer").ok());
    EXPECT_EQ(contentsOf(file), "second, longer");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // A link is followed: the file it points to gets the new text.
    const fs::path link = folder.path / "link.json";
    fs::create_symlink(file, link);
    ASSERT_TRUE(platform::replaceFile(link, "through the link").ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentsOf(file), "through the link");
    EXPECT_EQ(folder.countOf(".zova-save"), 0);
}

// Failures that stop even the superuser: a parent that is a file, a write beyond the
// process's file size limit. The old file stays whole and no temporary file is left.
TEST(SettingsStoragePosix, FailedSavesSayWhy)
{
    TempFolder folder;
    const fs::path plain = folder.path / "plain";
    writeFile(plain, "not a folder");
    EXPECT_EQ(platform::replaceFile(plain / "settings.json", "x").error, std::errc::not_a_directory);

    const fs::path old = folder.path / "old.json";
    const std::string oldText(1000, 'o');
    writeFile(old, oldText);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const platform::SaveResult tooBig = platform::replaceFile(old, std::string(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(tooBig.failedAt, platform::SaveStep::Write);
    EXPECT_EQ(tooBig.error, std::errc::file_too_large);
    EXPECT_EQ(contentsOf(old), oldText);

    EXPECT_EQ(folder.countOf(".zova-save"), 0);
}

TEST(SettingsStoragePosix, PipesAndDevicesAreNoFiles)
{
    TempFolder folder;
    // A pipe without a writer is refused at once instead of waiting; a device too.
    ASSERT_EQ(::mkfifo((folder.path / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(platform::readWholeFile(folder.path / "pipe", 100).error, std::errc::invalid_argument);
    EXPECT_EQ(platform::readWholeFile("/dev/zero", 100).error, std::errc::invalid_argument);
}

}  // namespace
}  // namespace zova
