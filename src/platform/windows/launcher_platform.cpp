// The launcher's system services on Windows: UTF-16 paths throughout (a user or folder
// name in Chinese works), the extraction folder under the system's temporary directory
// with an access list for the user alone, and files written under partial names and moved
// into place.
//
// The folder. It is made with an access list that grants the user alone full access, and
// taken only when it is a real folder (not a junction, link or other reparse point) that
// the user owns and whose access list grants nobody else anything. A folder that fails
// the check (planted by someone else) is never used: the folder of the user's own name
// beside it is tried instead ("<name>-<user's security id>").
//
// Partial files. Each entry is written to ".new-<pid>-<n>", opened without sharing, and
// then moved over the entry's name. Opening the folder deletes the partial files that
// starts which no longer run left behind: a file that a running start still writes is open
// without sharing, and Windows refuses to delete it.
#include "platform/launcher_platform.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zova::launcher::platform {

namespace {

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

HANDLE asHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle asFile(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle); }

// The running user's security id, from the process token (owned by the caller; LocalFree).
struct UserSid {
    std::unique_ptr<std::uint8_t[]> buffer;
    PSID sid() const { return buffer ? reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid : nullptr; }
};

UserSid currentUser()
{
    UserSid user;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return user;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size > 0) {
        user.buffer = std::make_unique<std::uint8_t[]>(size);
        if (!GetTokenInformation(token, TokenUser, user.buffer.get(), size, &size))
            user.buffer.reset();
    }
    CloseHandle(token);
    return user;
}

// The user alone: owner, and one entry granting full access, inherited by the files.
bool makeFolder(const std::wstring& path, PSID user)
{
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(user);
    auto aclBuffer = std::make_unique<std::uint8_t[]>(aclSize);
    auto* acl = reinterpret_cast<PACL>(aclBuffer.get());
    SECURITY_DESCRIPTOR descriptor{};
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_ALL, user) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor, user, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    return CreateDirectoryW(path.c_str(), &attributes) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

// The system's own accounts, which reach every file whatever its access list says (and
// which Windows grants every folder of a user's profile): entries for them grant nothing new.
bool isSystemItself(PSID sid) { return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid); }

// A real folder owned by the user that grants nobody else anything. The handle is opened
// on the folder itself, never through a reparse point.
bool isPrivateFolder(HANDLE folder, PSID user)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // No access list at all would grant everybody everything.
    bool ok = owner != nullptr && EqualSid(owner, user) && dacl != nullptr;
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) {
            ok = false;
            break;
        }
        const auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;  // taking rights away from someone is harmless
        const PSID grantee = reinterpret_cast<PSID>(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart);
        ok = header->AceType == ACCESS_ALLOWED_ACE_TYPE && (EqualSid(grantee, user) || isSystemItself(grantee));
    }
    LocalFree(descriptor);
    return ok;
}

// Opens the folder `name` in `dir` (made when missing) when it is private to the user.
HANDLE openIn(const std::string& dir, const std::string& name, PSID user)
{
    const std::wstring path = wide(dir + name);
    if (!makeFolder(path, user))
        return INVALID_HANDLE_VALUE;
    // Kept open without delete sharing while the files are written: the folder cannot be
    // moved away and replaced meanwhile.
    HANDLE folder = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | READ_CONTROL | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder != INVALID_HANDLE_VALUE && !isPrivateFolder(folder, user)) {
        CloseHandle(folder);
        return INVALID_HANDLE_VALUE;
    }
    return folder;
}

// The folder path of every open folder handle, for the file functions that take the handle.
struct FolderPaths {
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<std::pair<FileHandle, std::wstring>> paths;
};

FolderPaths& folderPaths()
{
    static FolderPaths paths;
    return paths;
}

void rememberFolder(FileHandle handle, const std::wstring& path)
{
    FolderPaths& all = folderPaths();
    AcquireSRWLockExclusive(&all.lock);
    all.paths.emplace_back(handle, path);
    ReleaseSRWLockExclusive(&all.lock);
}

std::wstring folderPath(FileHandle handle)
{
    FolderPaths& all = folderPaths();
    AcquireSRWLockShared(&all.lock);
    std::wstring found;
    for (const auto& [h, path] : all.paths)
        if (h == handle)
            found = path;
    ReleaseSRWLockShared(&all.lock);
    return found;
}

void forgetFolder(FileHandle handle)
{
    FolderPaths& all = folderPaths();
    AcquireSRWLockExclusive(&all.lock);
    std::erase_if(all.paths, [handle](const auto& entry) { return entry.first == handle; });
    ReleaseSRWLockExclusive(&all.lock);
}

constexpr wchar_t kPartialPrefix[] = L".new-";
std::atomic<unsigned> partialCounter{0};

}  // namespace

std::string ownExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return utf8(buffer);
        }
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

FileHandle openForReading(const std::string& path)
{
    return asFile(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool fileSize(FileHandle file, std::uint64_t& size)
{
    LARGE_INTEGER value{};
    if (!GetFileSizeEx(asHandle(file), &value) || value.QuadPart < 0)
        return false;
    size = std::uint64_t(value.QuadPart);
    return true;
}

bool readAt(FileHandle file, std::uint64_t pos, void* into, std::size_t n)
{
    auto* out = static_cast<char*>(into);
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(pos & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(pos >> 32);
        DWORD got = 0;
        const DWORD want = n > 0x40000000u ? 0x40000000u : DWORD(n);
        if (!ReadFile(asHandle(file), out, want, &got, &at) || got == 0)
            return false;
        out += got;
        pos += got;
        n -= got;
    }
    return true;
}

void closeFile(FileHandle file)
{
    if (file == kNoFile)
        return;
    forgetFolder(file);
    CloseHandle(asHandle(file));
}

std::vector<std::string> temporaryDirectories()
{
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = GetTempPathW(DWORD(std::size(buffer)), buffer);
    if (n == 0 || n >= std::size(buffer))
        return {};
    std::wstring dir(buffer, n);
    if (dir.back() != L'\\')
        dir += L'\\';
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return {utf8(dir)};
}

bool openPrivateFolder(const std::vector<std::string>& dirs, const std::string& name, ExtractionFolder& folder)
{
    const UserSid user = currentUser();
    if (user.sid() == nullptr)
        return false;
    std::string own;
    LPWSTR sidText = nullptr;
    if (ConvertSidToStringSidW(user.sid(), &sidText)) {
        own = name + "-" + utf8(sidText);
        LocalFree(sidText);
    }
    for (const std::string& dir : dirs) {
        for (const std::string& candidate : {name, own}) {
            if (candidate.empty())
                continue;
            const HANDLE handle = openIn(dir, candidate, user.sid());
            if (handle == INVALID_HANDLE_VALUE)
                continue;
            folder = {asFile(handle), dir + candidate + '\\', true};
            rememberFolder(folder.handle, wide(folder.path));
            return true;
        }
    }
    return false;
}

void removeStalePartialFiles(FileHandle folder)
{
    const std::wstring dir = folderPath(folder);
    if (dir.empty())
        return;
    WIN32_FIND_DATAW found{};
    const HANDLE list = FindFirstFileW((dir + kPartialPrefix + L"*").c_str(), &found);
    if (list == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            DeleteFileW((dir + found.cFileName).c_str());  // refused while a running start writes it
    } while (FindNextFileW(list, &found));
    FindClose(list);
}

bool beginNewFile(FileHandle folder, NewFile& file)
{
    file = NewFile();
    const std::wstring dir = folderPath(folder);
    if (dir.empty())
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(file.partialName, sizeof file.partialName, ".new-%lu-%u", GetCurrentProcessId(),
                      partialCounter++);
        const HANDLE handle = CreateFileW((dir + wide(file.partialName)).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file.handle = asFile(handle);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    file.partialName[0] = '\0';
    return false;
}

bool appendToNewFile(NewFile& file, const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        DWORD put = 0;
        const DWORD want = n > 0x40000000u ? 0x40000000u : DWORD(n);
        if (!WriteFile(asHandle(file.handle), data, want, &put, nullptr) || put == 0)
            return false;
        data += put;
        n -= put;
    }
    return true;
}

bool replaceWithNewFile(FileHandle folder, NewFile& file, const std::string& name)
{
    const std::wstring dir = folderPath(folder);
    const std::wstring partial = dir + wide(file.partialName);
    const bool closed = CloseHandle(asHandle(file.handle)) != 0;
    file.handle = kNoFile;
    // A file that a running copy has loaded cannot be replaced: that copy is then used.
    const bool moved = closed && MoveFileExW(partial.c_str(), (dir + wide(name)).c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!moved)
        DeleteFileW(partial.c_str());
    file.partialName[0] = '\0';
    return moved;
}

void abandonNewFile(FileHandle folder, NewFile& file)
{
    if (file.handle == kNoFile)
        return;
    CloseHandle(asHandle(file.handle));
    file.handle = kNoFile;
    if (file.partialName[0] != '\0')
        DeleteFileW((folderPath(folder) + wide(file.partialName)).c_str());
    file.partialName[0] = '\0';
}

void* loadLibrary(const std::string& path)
{
    const std::wstring name = wide(path);
    // A library given by its path brings the libraries it needs from its own folder.
    const bool hasFolder = name.find_first_of(L"\\/") != std::wstring::npos;
    return LoadLibraryExW(name.c_str(), nullptr, hasFolder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
}

void* findSymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void runBeside(const std::function<void()>& beside, const std::function<void()>& here)
{
    auto start = [](void* work) -> DWORD {
        (*static_cast<const std::function<void()>*>(work))();
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, 0, start, const_cast<std::function<void()>*>(&beside), 0, nullptr);
    if (thread == nullptr) {
        beside();
        here();
        return;
    }
    here();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

void showError(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::fflush(stderr);
    MessageBoxW(nullptr, wide(message).c_str(), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace zova::launcher::platform
