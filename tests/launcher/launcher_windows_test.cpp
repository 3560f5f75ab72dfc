// The Windows launcher run as a separate process: the start-up cases shared with the
// POSIX tests, and what only Windows has: the folder's security descriptor, links and
// reparse points planted in the way, copies started together, a start killed while it
// writes. The temporary folder is the test's own (TMP and TEMP of the launcher).
#include "launcher_cases.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zova::launcher::test {
namespace {

namespace fs = std::filesystem;

struct Result {
    DWORD exitCode = 0xFFFFFFFF;
    std::string err;
};

struct Process {
    HANDLE handle = nullptr;
    HANDLE errRead = nullptr;
};

// Starts args[0] with the given variables added to (or replacing) the test's own.
Process start(const std::vector<std::string>& args, const std::map<std::wstring, std::wstring>& vars)
{
    std::wstring commandLine;
    for (const std::string& arg : args) {
        if (!commandLine.empty())
            commandLine += L' ';
        commandLine += L"\"" + fs::path(arg).wstring() + L"\"";
    }
    std::map<std::wstring, std::wstring> env;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
            const std::wstring entry = e;
            const auto eq = entry.find(L'=', 1);
            if (eq != std::wstring::npos)
                env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : vars)
        env[name] = value;
    std::wstring block;
    for (const auto& [name, value] : env)
        block += name + L"=" + value + L'\0';
    block += L'\0';

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0))
        return {};
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION info{};
    const auto create = [&] {
        return CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                              CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr, &startup, &info);
    };
    // Wine fails about one start in a few thousand with an internal error, the new process
    // ended before any of it ran (tests/support/wine_start_probe.sh): tried once more.
    BOOL started = create();
    if (!started && GetLastError() == ERROR_INTERNAL_ERROR)
        started = create();
    CloseHandle(errWrite);
    if (!started) {
        CloseHandle(errRead);
        return {};
    }
    CloseHandle(info.hThread);
    return {info.hProcess, errRead};
}

Result finish(Process process)
{
    Result result;
    if (!process.handle)
        return result;
    // Read until the process has ended and the pipe holds nothing more, not until the pipe
    // closes: a start that shows a message box may make the system start its desktop
    // process, which keeps the pipe's writing end open.
    char buffer[4096];
    for (bool ended = false; !ended;) {
        ended = WaitForSingleObject(process.handle, 20) == WAIT_OBJECT_0;
        DWORD available = 0, got = 0;
        while (PeekNamedPipe(process.errRead, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
               ReadFile(process.errRead, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) && got > 0)
            result.err.append(buffer, got);
    }
    CloseHandle(process.errRead);
    GetExitCodeProcess(process.handle, &result.exitCode);
    CloseHandle(process.handle);
    return result;
}

Result run(const std::vector<std::string>& args, const std::map<std::wstring, std::wstring>& vars)
{
    return finish(start(args, vars));
}

void writeBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readPath(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string textOf(const fs::path& path)
{
    const Bytes b = readPath(path);
    return std::string(b.begin(), b.end());
}

bool isReparsePoint(const fs::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

class WindowsLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        root = fs::temp_directory_path() /
               (L"zova-launcher-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
        base = root / L"临时";  // the temporary folder, named in Chinese
        side = root / "side";
        // (The system may give a process the number of an earlier one that was stopped
        // before it could clean up.)
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::create_directories(base);
        fs::create_directories(side);
        record = side / "record.txt";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::map<std::wstring, std::wstring> environment() const
    {
        return {{L"TMP", base.wstring()}, {L"TEMP", base.wstring()}, {L"ZOVA_TEST_KERNEL_RECORD", record.wstring()}};
    }

    std::string writeImage(const Bytes& image, const std::string& name = "image")
    {
        const fs::path path = side / (name + ".exe");
        writeBytes(path, image);
        return path.string();
    }

    // Everything under dir: "dir/" for folders, "dir/file" for files, "name@" for reparse
    // points (which are not entered).
    std::set<std::string> listing(const fs::path& dir) const
    {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            std::string rel = it->path().lexically_relative(dir).generic_string();
            if (isReparsePoint(it->path())) {
                rel += "@";
                it.disable_recursion_pending();
            } else if (it->is_directory()) {
                rel += "/";
            }
            out.insert(rel);
        }
        return out;
    }
    std::set<std::string> listing() const { return listing(base); }

    std::vector<std::string> recordLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(textOf(record));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path root, base, side, record;
};

TEST_F(WindowsLauncherTest, StartUpTable)
{
    int index = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(base);
        fs::create_directory(base);
        fs::remove(record);

        auto pack = [&](std::vector<std::string> args) {
            const std::string out = (side / ("packed" + std::to_string(index) + ".exe")).string();
            args.insert(args.begin(), {kPack, "-o", out, kLauncher});
            const Result r = run(args, {});
            EXPECT_EQ(r.exitCode, 0u) << r.err;
            return readBytes(out);
        };
        const std::string path = writeImage(c.file(pack), "case" + std::to_string(index++));
        const Result r = c.viaProbe ? run({kProbe, path}, environment()) : run({path, "one", "two"}, environment());

        if (c.message.empty()) {
            EXPECT_EQ(r.exitCode, 0u);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.exitCode, 1u);
            EXPECT_EQ(r.err, c.message + "\n");
        }
        EXPECT_EQ(listing(), c.expectedFiles);

        std::vector<std::string> expectedRecord;
        if (!c.loaded.empty()) {
            expectedRecord.push_back("sock 1000 " + c.loaded);
            if (c.message.empty())
                expectedRecord.push_back(entryLine(3, c.loaded));
        }
        EXPECT_EQ(recordLines(), expectedRecord);
    }
}

// The folder is made with a descriptor that lets the user alone in, inherits nothing, and
// holds exactly the archive's bytes.
TEST_F(WindowsLauncherTest, ExtractsIntoAFolderOnlyTheUserMayEnter)
{
    Bytes binary;
    for (int i = 0; i < 300000; ++i)
        binary.push_back(std::uint8_t(i * 7 + (i >> 9)));
    HandArchive a =
        withPayload(PayloadBuilder().entry("data.bin", binary).entry("empty", {}).entry("krnln.fnr", kernel()).bytes);
    a.folderName = "运行库";
    const std::string path = writeImage(image(a));
    ASSERT_EQ(run({path}, environment()).exitCode, 0u);
    const fs::path folder = base / L"运行库";
    EXPECT_EQ(readPath(folder / "data.bin"), binary);
    EXPECT_EQ(fs::file_size(folder / "empty"), 0u);

    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(
        GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor),
        DWORD(ERROR_SUCCESS));
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    unsigned char userBuffer[256];
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, userBuffer, sizeof userBuffer, &size));
    CloseHandle(token);
    const PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    EXPECT_TRUE(owner && EqualSid(owner, user));
    // The user's entry; besides it at most the system's (wine adds that one).
    ASSERT_NE(dacl, nullptr);
    bool userAllowed = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        ASSERT_EQ(static_cast<ACE_HEADER*>(ace)->AceType, ACCESS_ALLOWED_ACE_TYPE);
        const PSID allowed = reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
        userAllowed = userAllowed || EqualSid(allowed, user);
        EXPECT_TRUE(EqualSid(allowed, user) || IsWellKnownSid(allowed, WinLocalSystemSid)) << i;
    }
    EXPECT_TRUE(userAllowed);
    LocalFree(descriptor);

    // A second start takes the same folder and leaves the same files, and no partial ones.
    ASSERT_EQ(run({path}, environment()).exitCode, 0u);
    EXPECT_EQ(listing(), (std::set<std::string>{"运行库/", "运行库/data.bin", "运行库/empty", "运行库/krnln.fnr"}));
}

// Something planted at the folder's name is never used and never entered: a link to
// another folder, a folder that others may enter, a file. Nothing lands in their targets.
TEST_F(WindowsLauncherTest, PlantedFoldersAreNotUsed)
{
    HandArchive a = withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    const fs::path elsewhere = side / "elsewhere";
    fs::create_directory(elsewhere);

    struct Plant {
        const char* name;
        std::function<bool(const fs::path&)> make;
    };
    const Plant plants[] = {
        {"link to a folder",
         [&](const fs::path& at) {
             return CreateSymbolicLinkW(at.c_str(), elsewhere.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0 &&
                    isReparsePoint(at);
         }},
        {"folder that everybody may enter",
         [](const fs::path& at) {
             PSECURITY_DESCRIPTOR everybody = nullptr;
             if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                       &everybody, nullptr))
                 return false;
             SECURITY_ATTRIBUTES attributes{sizeof attributes, everybody, FALSE};
             const bool made = CreateDirectoryW(at.c_str(), &attributes);
             LocalFree(everybody);
             return made;
         }},
        {"file",
         [](const fs::path& at) {
             writeBytes(at, bytesOf("planted"));
             return true;
         }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        fs::remove_all(base);
        fs::create_directory(base);
        fs::remove(record);
        if (!plant.make(base / "rt")) {
            // Wine answers CreateSymbolicLinkW without making anything.
            std::printf("note: '%s' cannot be made on this system; not tried\n", plant.name);
            ASSERT_STREQ(plant.name, "link to a folder");
            continue;
        }
        const Result r = run({path}, environment());
        EXPECT_EQ(r.exitCode, 1u);
        EXPECT_EQ(r.err, "Can't retrieve the temporary directory!\n");
        EXPECT_TRUE(fs::is_empty(elsewhere));
        EXPECT_TRUE(recordLines().empty());
    }
}

// Links planted inside the folder at an entry's name are replaced, not followed.
TEST_F(WindowsLauncherTest, EntryLinkIsReplacedNotFollowed)
{
    HandArchive a =
        withPayload(PayloadBuilder().entry("data.txt", bytesOf("from the archive")).entry("krnln.fnr", kernel()).bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    ASSERT_EQ(run({path}, environment()).exitCode, 0u);
    const fs::path target = side / "target.txt";
    writeBytes(target, bytesOf("keep me"));
    fs::remove(base / "rt" / "data.txt");
    ASSERT_TRUE(CreateSymbolicLinkW((base / "rt" / "data.txt").c_str(), target.c_str(), 0)) << GetLastError();
    if (!isReparsePoint(base / "rt" / "data.txt"))
        GTEST_SKIP() << "this system makes no symbolic links (wine answers without making one)";

    ASSERT_EQ(run({path}, environment()).exitCode, 0u);
    EXPECT_FALSE(isReparsePoint(base / "rt" / "data.txt"));
    EXPECT_EQ(textOf(base / "rt" / "data.txt"), "from the archive");
    EXPECT_EQ(textOf(target), "keep me");
}

// What identifies a file and tells whether it was written: its file id and last write time.
struct FileMark {
    bool found = false;
    bool directory = false;
    DWORD links = 0;
    std::uint64_t id = 0;
    std::uint64_t written = 0;
    bool operator==(const FileMark&) const = default;
};

FileMark markOf(const fs::path& path)
{
    FileMark mark;
    const HANDLE h =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return mark;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info)) {
        mark.found = true;
        mark.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        mark.links = info.nNumberOfLinks;
        mark.id = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        mark.written = (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    }
    CloseHandle(h);
    return mark;
}

// 1 January 2001, in the system's file time.
constexpr std::uint64_t kLongAgo = 126227808000000000ull;

bool setWrittenLongAgo(const fs::path& path)
{
    const HANDLE h =
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME t{DWORD(kLongAgo), DWORD(kLongAgo >> 32)};
    const bool set = SetFileTime(h, nullptr, &t, &t);
    CloseHandle(h);
    return set;
}

// Whether the file's DACL allows nobody but the user and the system to change it.
bool isPrivateFile(const fs::path& path)
{
    HANDLE token = nullptr;
    unsigned char userBuffer[256];
    DWORD size = 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    const bool known = GetTokenInformation(token, TokenUser, userBuffer, sizeof userBuffer, &size);
    CloseHandle(token);
    if (!known)
        return false;
    const PSID user = reinterpret_cast<TOKEN_USER*>(userBuffer)->User.Sid;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return false;
    bool ok = dacl != nullptr;
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ok = GetAce(dacl, i, &ace) && static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE;
        if (!ok)
            break;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart));
        const ACCESS_MASK change =
            FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
        ok = EqualSid(sid, user) || IsWellKnownSid(sid, WinLocalSystemSid) || (allowed->Mask & change) == 0;
    }
    LocalFree(descriptor);
    return ok;
}

// A later start leaves a file that holds exactly its entry's bytes alone: the same file,
// not written. Anything else at an entry's name is replaced as a missing file is: other
// bytes of the same size, a file cut short or longer, the right bytes under a second name
// or open to everybody, behind a link. A folder there is skipped, as before. The other
// entries' files stay as they were.
TEST_F(WindowsLauncherTest, OnlyWhatChangedIsWrittenAgain)
{
    Bytes data(2500000);  // files are read in pieces of 1 MiB: a change can lie past the first
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = std::uint8_t(i * 13 + (i >> 11));
    const std::map<std::string, Bytes> entries = {
        {"krnln.fnr", kernel()}, {"data.bin", data}, {"note.txt", bytesOf("note")}};
    HandArchive a = withPayload(PayloadBuilder()
                                    .entry("krnln.fnr", entries.at("krnln.fnr"))
                                    .entry("data.bin", data)
                                    .entry("note.txt", entries.at("note.txt"))
                                    .bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    const fs::path folder = base / "rt";
    const fs::path other = side / "other";  // outside the folder

    auto flipByte = [](const fs::path& at, std::streamoff position) {
        std::fstream file(at, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(position);
        const int byte = file.get();
        ASSERT_NE(byte, EOF);
        file.seekp(position);
        file.put(char(byte ^ 0x01));
        ASSERT_TRUE(file.good());
    };
    enum Outcome { Kept, Replaced, Skipped };
    struct Change {
        const char* what;
        std::string entry;                             // the one changed ("" for none)
        std::function<bool(const fs::path& at)> make;  // false: cannot be made on this system
        Outcome outcome;
    };
    const Change changes[] = {
        {"nothing changed", "", [](const fs::path&) { return true; }, Kept},
        {"a byte in the middle, same size", "data.bin",
         [&](const fs::path& at) {
             flipByte(at, 1500001);
             return true;
         },
         Replaced},
        {"the kernel library, same size", "krnln.fnr",
         [&](const fs::path& at) {
             flipByte(at, std::streamoff(kernel().size() / 2));
             return true;
         },
         Replaced},
        {"cut short by a byte", "data.bin",
         [&](const fs::path& at) {
             fs::resize_file(at, data.size() - 1);
             return true;
         },
         Replaced},
        {"a byte longer", "data.bin",
         [&](const fs::path& at) {
             fs::resize_file(at, data.size() + 1);
             return true;
         },
         Replaced},
        {"missing", "data.bin", [](const fs::path& at) { return fs::remove(at); }, Replaced},
        {"the right bytes under a second name", "data.bin",
         [&](const fs::path& at) { return CreateHardLinkW(other.c_str(), at.c_str(), nullptr) != 0; }, Replaced},
        {"the right bytes, open to everybody", "data.bin",
         [](const fs::path& at) {
             PSECURITY_DESCRIPTOR everybody = nullptr;
             if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &everybody,
                                                                       nullptr))
                 return false;
             BOOL present = FALSE, defaulted = FALSE;
             PACL dacl = nullptr;
             const bool set = GetSecurityDescriptorDacl(everybody, &present, &dacl, &defaulted) &&
                              SetNamedSecurityInfoW(const_cast<wchar_t*>(at.c_str()), SE_FILE_OBJECT,
                                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                    nullptr, nullptr, dacl, nullptr) == ERROR_SUCCESS;
             LocalFree(everybody);
             return set && !isPrivateFile(at);
         },
         Replaced},
        {"a link to a file of the right bytes", "data.bin",
         [&](const fs::path& at) {
             fs::rename(at, other);
             return CreateSymbolicLinkW(at.c_str(), other.c_str(), 0) != 0 && isReparsePoint(at);
         },
         Replaced},
        {"a folder", "note.txt", [](const fs::path& at) { return fs::remove(at) && fs::create_directory(at); },
         Skipped},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        fs::remove_all(base);
        fs::create_directory(base);
        std::error_code ignored;
        fs::remove(other, ignored);
        ASSERT_EQ(run({path}, environment()).exitCode, 0u);
        std::map<std::string, FileMark> before;
        for (const auto& [name, bytes] : entries) {
            ASSERT_TRUE(setWrittenLongAgo(folder / name)) << name;
            before[name] = markOf(folder / name);
            ASSERT_EQ(before[name].written, kLongAgo);
        }
        if (!change.entry.empty() && !change.make(folder / change.entry)) {
            // Wine answers CreateSymbolicLinkW without making anything.
            std::printf("note: '%s' cannot be made on this system; not tried\n", change.what);
            EXPECT_STREQ(change.what, "a link to a file of the right bytes");
            continue;
        }
        const FileMark outsideBefore = markOf(other);
        fs::remove(record, ignored);

        const Result r = run({path}, environment());
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(recordLines(), (std::vector<std::string>{"sock 1000 krnln.fnr", entryLine(1, "krnln.fnr")}));
        for (const auto& [name, bytes] : entries) {
            SCOPED_TRACE(name);
            const FileMark now = markOf(folder / name);
            ASSERT_TRUE(now.found);
            const Outcome outcome = name == change.entry ? change.outcome : Kept;
            if (outcome == Skipped) {
                EXPECT_TRUE(now.directory);
                continue;
            }
            EXPECT_FALSE(now.directory);
            EXPECT_FALSE(isReparsePoint(folder / name));
            EXPECT_EQ(readPath(folder / name), bytes);
            EXPECT_EQ(now.links, 1u);
            EXPECT_TRUE(isPrivateFile(folder / name));
            EXPECT_EQ(now == before[name], outcome == Kept);
        }
        // What lay outside the folder is as it was.
        if (outsideBefore.found) {
            EXPECT_EQ(markOf(other).id, outsideBefore.id);
            EXPECT_EQ(markOf(other).written, outsideBefore.written);
            EXPECT_EQ(readPath(other), data);
        }
        std::set<std::string> expected = {"rt/", "rt/krnln.fnr", "rt/data.bin", "rt/note.txt"};
        if (change.outcome == Skipped) {
            expected.erase("rt/" + change.entry);
            expected.insert("rt/" + change.entry + "/");
        }
        EXPECT_EQ(listing(), expected);
    }
}

// Two entries whose names differ only in letter case name one file here: the later one's
// bytes are in it, at the first start and at every one after.
TEST_F(WindowsLauncherTest, EntriesNamingOneFileEndAsTheLaterOne)
{
    HandArchive a = withPayload(PayloadBuilder()
                                    .entry("a.txt", bytesOf("earlier"))
                                    .entry("krnln.fnr", kernel())
                                    .entry("A.TXT", bytesOf("later!!"))
                                    .bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(run({path}, environment()).exitCode, 0u);
        EXPECT_EQ(textOf(base / "rt" / "a.txt"), "later!!");
    }
}

// The system's libraries that the launcher loads beside unpacking come from the system's
// folder: a library planted beside the program under one of their names is never loaded.
TEST_F(WindowsLauncherTest, SystemLibrariesAreNotTakenFromBesideTheProgram)
{
    const std::string path = writeImage(image(withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).bytes)));
    for (const char* name : {"version.dll", "uxtheme.dll", "dwmapi.dll"})
        fs::copy_file(TEST_PLANTED_LIBRARY, side / name, fs::copy_options::overwrite_existing);
    const Result r = run({path}, environment());
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(recordLines(), (std::vector<std::string>{"sock 1000 krnln.fnr", entryLine(1, "krnln.fnr")}));
}

// Copies started together all start, each loading a whole kernel library, and leave the
// folder as one start does.
TEST_F(WindowsLauncherTest, CopiesStartedTogether)
{
    const std::string path = writeImage(image(withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).bytes)));
    std::vector<Process> running;
    for (int i = 0; i < 8; ++i)
        running.push_back(start({path}, environment()));
    for (Process& p : running) {
        const Result r = finish(p);
        EXPECT_EQ(r.exitCode, 0u) << r.err;
    }
    EXPECT_EQ(listing(), (std::set<std::string>{"R_N1A2B/", "R_N1A2B/krnln.fnr"}));
    const std::vector<std::string> lines = recordLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), entryLine(1, "krnln.fnr")), 8);
}

// Another start that has just renamed its new file over the kernel library holds it without
// sharing until it closes it. A start that comes to load the library meanwhile waits for it
// rather than failing. Here the test is that other start: it holds the library while the
// launcher writes a large entry after it, and lets go once that entry is in place.
TEST_F(WindowsLauncherTest, KernelHeldByAnotherStartIsWaitedFor)
{
    Bytes big(32u << 20);
    for (std::size_t i = 0; i < big.size(); i += 4096)
        big[i] = std::uint8_t(i >> 12);
    HandArchive a = withPayload(PayloadBuilder().entry("krnln.fnr", kernel()).entry("big.bin", big).bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    const fs::path folder = base / "rt";
    ASSERT_EQ(run({path}, environment()).exitCode, 0u);
    fs::remove(folder / "big.bin");
    fs::remove(record);

    HANDLE held = CreateFileW((folder / "krnln.fnr").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
    Process p = start({path}, environment());
    ASSERT_NE(p.handle, nullptr);
    // The large entry comes after the library. The launcher holds the folder against
    // deletion while it writes, and goes on to load the library once it lets the folder go.
    auto folderLetGo = [&] {
        const HANDLE h = CreateFileW(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(h);
        return true;
    };
    std::error_code error;
    while (WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT && !fs::exists(folder / "big.bin", error))
        SwitchToThread();
    while (WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT && !folderLetGo())
        SwitchToThread();
    CloseHandle(held);
    const Result r = finish(p);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(recordLines(), (std::vector<std::string>{"sock 1000 krnln.fnr", entryLine(1, "krnln.fnr")}));
}

// A start killed while it writes leaves no partial file; the next start completes.
TEST_F(WindowsLauncherTest, KilledStartLeavesNoPartialFile)
{
    Bytes big(96u << 20);
    for (std::size_t i = 0; i < big.size(); i += 4096)
        big[i] = std::uint8_t(i >> 12);
    HandArchive a = withPayload(PayloadBuilder().entry("big.bin", big).entry("krnln.fnr", kernel()).bytes);
    a.folderName = "rt";
    const std::string path = writeImage(image(a));
    const fs::path folder = base / "rt";

    bool sawPartial = false;
    for (int attempt = 0; attempt < 5 && !sawPartial; ++attempt) {
        Process p = start({path}, environment());
        ASSERT_NE(p.handle, nullptr);
        // Wait for a partial file with content in it (it is marked for deletion before the
        // first write), or for the start to end first.
        while (WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT && !sawPartial) {
            std::error_code error;
            if (fs::is_directory(folder, error)) {
                for (const auto& entry : fs::directory_iterator(folder, error)) {
                    std::error_code sizeError;
                    sawPartial = sawPartial || (entry.path().filename().string().rfind(".new-", 0) == 0 &&
                                                fs::file_size(entry.path(), sizeError) > 0 && !sizeError);
                }
            }
            if (!sawPartial)
                SwitchToThread();
        }
        if (sawPartial)
            TerminateProcess(p.handle, 9);
        finish(p);
    }
    ASSERT_TRUE(sawPartial) << "every start ended before its partial file was seen";
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".new-", 0), 0u) << entry.path();

    ASSERT_EQ(run({path}, environment()).exitCode, 0u);
    EXPECT_EQ(fs::file_size(folder / "big.bin"), big.size());
    EXPECT_EQ(listing(), (std::set<std::string>{"rt/", "rt/big.bin", "rt/krnln.fnr"}));
}

// The real message box, where there is a display (the test "launcher_windows_message_box"
// runs this one under Xvfb): its title, text and stop icon, and the launcher ends when OK
// is pressed.
TEST_F(WindowsLauncherTest, MessageBoxShowsTheStepsMessage)
{
    if (!GetEnvironmentVariableW(L"DISPLAY", nullptr, 0))
        GTEST_SKIP() << "no display";
    HandArchive a = withPayload(PayloadBuilder().entry("a.txt", bytesOf("no kernel here")).bytes);
    const std::string path = writeImage(image(a));
    Process p = start({path}, environment());
    ASSERT_NE(p.handle, nullptr);

    // Wait for the box of that process to show (or for the process to end without one).
    HWND box = nullptr;
    const DWORD pid = GetProcessId(p.handle);
    while (!box && WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT) {
        for (HWND w = FindWindowW(nullptr, L"Error"); w && !box; w = FindWindowExW(nullptr, w, nullptr, L"Error")) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == pid && IsWindowVisible(w))
                box = w;
        }
        if (!box)
            SwitchToThread();
    }
    ASSERT_NE(box, nullptr) << "the launcher ended without showing a box";
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t className[32] = {}, caption[256] = {};
            GetClassNameW(child, className, 32);
            GetWindowTextW(child, caption, 256);
            if (lstrcmpiW(className, L"Static") == 0 && caption[0])
                *reinterpret_cast<std::wstring*>(found) += caption;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(text, L"Not found the kernel library!");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    const Result r = finish(p);
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.err, "Not found the kernel library!\n");
}

}  // namespace
}  // namespace zova::launcher::test
