// Saving and reading settings files: what only Windows has (file attributes, files held
// open without shared deletion, devices, wide-character names).
#include "generator/settings_storage.h"
#include "platform/files.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zova {
namespace {

namespace fs = std::filesystem;
using test::contentsOf;
using test::TempFolder;
using test::writeFile;

TEST(SettingsStorageWindows, ReplacingKeepsTheFileAttributes)
{
    TempFolder folder;
    const fs::path file = folder.path / u8"设置.json";
    ASSERT_TRUE(platform::replaceFile(file, "first").ok());
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(platform::replaceFile(file, "second").ok());
    EXPECT_EQ(contentsOf(file), "second");
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(folder.countOf(".zova-save"), 0);
}

// A file that cannot be replaced (read-only; held open by another program without shared
// deletion) stays whole, and the new file is gone.
TEST(SettingsStorageWindows, FilesThatCannotBeReplacedStayWhole)
{
    TempFolder folder;
    const fs::path readOnly = folder.path / u8"只读.json";
    writeFile(readOnly, "old, read-only");
    ASSERT_TRUE(::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    const platform::SaveResult onReadOnly = platform::replaceFile(readOnly, "new");
    EXPECT_EQ(onReadOnly.failedAt, platform::SaveStep::Rename);
    EXPECT_TRUE(onReadOnly.error);
    EXPECT_EQ(contentsOf(readOnly), "old, read-only");
    ::SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    const fs::path held = folder.path / "held.json";
    writeFile(held, "old, held open");
    const HANDLE other = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const platform::SaveResult onHeld = platform::replaceFile(held, "new");
    ::CloseHandle(other);
    EXPECT_EQ(onHeld.failedAt, platform::SaveStep::Rename);
    EXPECT_TRUE(onHeld.error);
    EXPECT_EQ(contentsOf(held), "old, held open");
    // Once the other program lets go, the save goes through.
    ASSERT_TRUE(platform::replaceFile(held, "new").ok());
    EXPECT_EQ(contentsOf(held), "new");

    EXPECT_EQ(folder.countOf(".zova-save"), 0);
}

TEST(SettingsStorageWindows, DevicesAreNoFilesAndNamesAreWide)
{
    EXPECT_EQ(platform::readWholeFile(L"NUL", 100).error, std::errc::invalid_argument);

    // A folder and a file named in Chinese, through the UTF-8 names the program uses.
    TempFolder folder;
    const fs::path chinese = folder.path / platform::utf8Path("用户文件夹");
    const platform::SaveResult saved = addHistoryEntry(chinese, {2026, 12, 13, 9, 5, 3}, "历史");
    ASSERT_TRUE(saved.ok()) << saved.error.message();
    const fs::path wide = folder.path / L"用户文件夹" / L"轮播设置_2026-12-13_09-05-03.json";
    EXPECT_TRUE(fs::is_regular_file(wide));
    EXPECT_EQ(platform::readWholeFile(wide, 100).bytes, "历史");
    EXPECT_EQ(platform::pathUtf8(wide.filename()), "轮播设置_2026-12-13_09-05-03.json");
}

// A name written with forward slashes, as command lines and Qt give it, is replaced as one
// written with backslashes. Wine's ReplaceFileW, given a name without a backslash, moves
// the old file to the root of the drive first: refused to an ordinary user there, and to
// anyone across file systems. So the folder is made, where the build machine has one, on
// another file system than the root of wine's drive Z:.
TEST(SettingsStorageWindows, NamesWrittenWithForwardSlashesAreReplaced)
{
    std::optional<TempFolder> temporary;
    fs::path folder;
    std::error_code error;
    const fs::path otherFileSystem = L"Z:\\dev\\shm";
    if (fs::is_directory(otherFileSystem, error)) {
        folder = otherFileSystem /
                 ("zova-test-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(::GetTickCount64()));
        ASSERT_TRUE(fs::create_directory(folder, error)) << error.message();
    } else {
        temporary.emplace();
        folder = temporary->path;
    }
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward slashes" : "backslashes");
        const fs::path file = folder / u8"设置.json";
        writeFile(file, "old");
        std::wstring spelled = file.wstring();
        for (wchar_t& c : spelled)
            if (c == L'\\' || c == L'/') c = forward ? L'/' : L'\\';
        const platform::SaveResult written = platform::replaceFile(spelled, "new");
        EXPECT_TRUE(written.ok()) << written.error.message();
        EXPECT_EQ(contentsOf(file), "new");
    }
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++left;
    EXPECT_EQ(left, 1u);
    if (!temporary) fs::remove_all(folder, error);
}

}  // namespace
}  // namespace zova
