// The extraction folder on Windows: under the system's temporary folder, made with a
// security descriptor that lets only the user in, and taken only when it is a real folder
// (no link, junction or other reparse point) owned by the user with nobody else allowed
// (but the system and the administrators).
// The folder stays open without shared deletion while the files are written, so that it
// cannot be renamed or swapped meanwhile.
//
// Partial files. Each entry is written to a new file ".new-<pid>-<n>" made with
// CREATE_NEW (which never follows a link) and marked for deletion at once, so a start
// killed while writing leaves nothing: the system deletes the file when its last handle
// closes, however the process ends. Once complete, the mark is cleared and the file is
// renamed over the entry's name through its handle (a link of that name is replaced, not
// followed). A file that a running copy holds (a loaded library) cannot be replaced; the
// new one is then dropped and the copy already there is used.
//
// A file already in the folder is read for the comparison with its entry only when it is
// a plain file (no reparse point) with no other name, owned by the user, that nobody else
// may change; it is opened for reading only, sharing reading and deletion as the system's
// loader does, so that copies started together can still load it meanwhile.
#include "platform/launcher_platform.h"

#include "platform/windows/launcher_text.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zova::launcher::platform {

namespace {

constexpr wchar_t kPartialPattern[] = L".new-*";

// The user this process runs as: its SID, kept for the life of the process.
PSID currentUser()
{
    static std::vector<unsigned char> user = [] {
        std::vector<unsigned char> buffer;
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer.resize(size);
        if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) buffer.clear();
        ::CloseHandle(token);
        return buffer;
    }();
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

std::wstring sidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &text)) return L"unknown";
    std::wstring out = text;
    ::LocalFree(text);
    return out;
}

// A security descriptor whose only entry lets the user do anything, inherited by what is
// made inside, and nothing inherited from the parent.
class OwnerOnly {
public:
    bool make(PSID user)
    {
        if (!user) return false;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(user);
        acl_.resize(aclSize);
        auto* acl = reinterpret_cast<PACL>(acl_.data());
        return ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
               ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                       user) &&
               ::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
               ::SetSecurityDescriptorOwner(&descriptor_, user, FALSE) &&
               ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
               ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    SECURITY_ATTRIBUTES attributes() { return {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE}; }

private:
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
};

// The local system and the administrators, who may enter any folder anyway.
bool isSystemOrAdministrators(PSID sid)
{
    return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

// What is taken as the user's own: who may own it, and what others may do with it.
struct Privacy {
    // The user, or also the system or the administrators (files that the user makes while
    // running elevated are owned by the administrators).
    bool ownedBySystemToo = false;
    // What nobody but the user, the system and the administrators may be allowed.
    ACCESS_MASK othersNever = ~ACCESS_MASK(0);
};

// A folder: the user's, nobody else allowed anything.
constexpr Privacy kPrivateFolder{};
// A file: nobody else may change it, its attributes, its permissions or its owner, nor
// delete it (reading it is harmless: the runtime files are the program's).
constexpr Privacy kUnchangeableFile{true, FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                              FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                              GENERIC_ALL | MAXIMUM_ALLOWED | ACCESS_SYSTEM_SECURITY};

// Owned as `privacy` allows, and every entry that allows others something allows them
// nothing of privacy.othersNever.
bool isPrivateTo(HANDLE object, PSID user, const Privacy& privacy = kPrivateFolder)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                          nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool ok = owner && (::EqualSid(owner, user) || (privacy.ownedBySystemToo && isSystemOrAdministrators(owner))) &&
              dacl;  // no DACL at all lets everybody in
    for (DWORD i = 0; ok && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) {
            ok = false;
            break;
        }
        const auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            ok = false;
            break;
        }
        const auto* allowedAce = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        const PSID allowed = reinterpret_cast<PSID>(const_cast<DWORD*>(&allowedAce->SidStart));
        ok = ::EqualSid(allowed, user) || isSystemOrAdministrators(allowed) ||
             (allowedAce->Mask & privacy.othersNever) == 0;
    }
    ::LocalFree(descriptor);
    return ok;
}

// Others may make entries in a folder that is not the user's own (the system's temporary
// folder of a service, say): there the extraction folder's name ends with the user's SID.
// (Through a handle: the call by name waits, under wine, while another thread loads a
// library.)
bool isShared(const std::wstring& dir, PSID user)
{
    const HANDLE h = ::CreateFileW(dir.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = ::GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                        nullptr, &descriptor);
    ::CloseHandle(h);
    if (got != ERROR_SUCCESS) return true;
    const bool shared = !owner || !::EqualSid(owner, user);
    ::LocalFree(descriptor);
    return shared;
}

// The path the system gives for the open file, without regard to letter case.
std::wstring finalPath(HANDLE h)
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (n >= path.size()) {
        path.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(h, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= path.size()) return {};
    path.resize(n);
    ::CharUpperBuffW(path.data(), DWORD(path.size()));
    return path;
}

// Whether the folder opened is the entry `name` of the directory itself and not something
// a link leads to (a check that does not rest on the reparse attribute alone).
bool isEntryOf(const std::wstring& dir, const std::wstring& name, HANDLE folder)
{
    const HANDLE parent =
        ::CreateFileW(dir.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (parent == INVALID_HANDLE_VALUE) return false;
    std::wstring expected = finalPath(parent);
    ::CloseHandle(parent);
    std::wstring upperName = name;
    ::CharUpperBuffW(upperName.data(), DWORD(upperName.size()));
    if (expected.empty()) return false;
    if (expected.back() != L'\\') expected += L'\\';
    return finalPath(folder) == expected + upperName;
}

HANDLE openIn(const std::wstring& dir, const std::wstring& name, std::wstring& folderPath)
{
    PSID user = currentUser();
    OwnerOnly security;
    if (!security.make(user)) return INVALID_HANDLE_VALUE;
    std::wstring own = name;
    if (isShared(dir, user)) own += L"-" + sidText(user);
    const std::wstring path = dir + own;
    SECURITY_ATTRIBUTES attributes = security.attributes();
    ::CreateDirectoryW(path.c_str(), &attributes);  // it may exist already; what counts is the check below
    // The entry itself, never what a reparse point leads to; nobody may delete or rename
    // it while it is open.
    const HANDLE folder = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return folder;
    FILE_BASIC_INFO info{};  // (not GetFileInformationByHandle: see openUnpackedFile)
    if (!::GetFileInformationByHandleEx(folder, FileBasicInfo, &info, sizeof info) ||
        !(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !isEntryOf(dir, own, folder) || !isPrivateTo(folder, user)) {
        ::CloseHandle(folder);
        return INVALID_HANDLE_VALUE;
    }
    folderPath = path + L"\\";
    return folder;
}

// The folder's path from its handle, ending with a backslash.
std::wstring folderPathOf(FileHandle folder)
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(HANDLE(folder), path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (n >= path.size()) {
        path.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(HANDLE(folder), path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    }
    if (n == 0 || n >= path.size()) return {};
    path.resize(n);
    if (path.back() != L'\\') path += L'\\';
    return path;
}

bool markForDeletion(HANDLE file, bool deleteIt)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

std::atomic<unsigned> partialCounter{0};

}  // namespace

std::vector<std::string> temporaryDirectories()
{
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH + 1) return {};
    std::wstring dir(buffer, n);
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
    if (dir.back() != L'\\') dir += L'\\';
    return {narrow(dir)};
}

bool openPrivateFolder(const std::vector<std::string>& dirs, const std::string& name, ExtractionFolder& folder)
{
    for (const std::string& dir : dirs) {
        std::wstring path;
        const HANDLE handle = openIn(widen(dir), widen(name), path);
        if (handle == INVALID_HANDLE_VALUE) continue;
        folder = {FileHandle(handle), narrow(path), true};
        return true;
    }
    return false;
}

void removeStalePartialFiles(FileHandle folder)
{
    const std::wstring path = folderPathOf(folder);
    if (path.empty()) return;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path + kPartialPattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // A running start holds its file open without sharing: that one stays.
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            ::DeleteFileW((path + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

FileHandle openUnpackedFile(FileHandle folder, const std::string& name, std::uint64_t size)
{
    const std::wstring path = folderPathOf(folder);
    PSID user = currentUser();
    if (path.empty() || !user) return kNoFile;
    // The entry itself, never what a reparse point leads to; a folder does not open this
    // way. Others may go on reading it, loading it, and renaming a new file over it.
    const HANDLE h =
        ::CreateFileW((path + widen(name)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kNoFile;
    // (Not GetFileInformationByHandle: it also asks for the volume, which can take long.)
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    const bool usable = ::GetFileType(h) == FILE_TYPE_DISK &&
                        ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
                        ::GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
                        !(basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                        !standard.Directory && standard.NumberOfLinks == 1 && standard.EndOfFile.QuadPart >= 0 &&
                        std::uint64_t(standard.EndOfFile.QuadPart) == size && isPrivateTo(h, user, kUnchangeableFile);
    if (!usable) {
        ::CloseHandle(h);
        return kNoFile;
    }
    return FileHandle(h);
}

bool beginNewFile(FileHandle folder, NewFile& file)
{
    file = NewFile();
    const std::wstring path = folderPathOf(folder);
    if (path.empty()) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(file.partialName, sizeof file.partialName, ".new-%lu-%u", ::GetCurrentProcessId(),
                      partialCounter++);
        const HANDLE h = ::CreateFileW((path + widen(file.partialName)).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            break;
        }
        markForDeletion(h, true);
        file.handle = FileHandle(h);
        return true;
    }
    file.partialName[0] = '\0';
    return false;
}

bool appendToNewFile(NewFile& file, const std::uint8_t* data, std::size_t n)
{
    while (n > 0) {
        const DWORD chunk = n > 0x40000000u ? 0x40000000u : DWORD(n);
        DWORD put = 0;
        if (!::WriteFile(HANDLE(file.handle), data, chunk, &put, nullptr) || put == 0) return false;
        data += put;
        n -= put;
    }
    return true;
}

bool replaceWithNewFile(FileHandle folder, NewFile& file, const std::string& name)
{
    const HANDLE h = HANDLE(file.handle);
    file.handle = kNoFile;
    const std::wstring target = folderPathOf(folder) + widen(name);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
    bool renamed =
        markForDeletion(h, false) && ::SetFileInformationByHandle(h, FileRenameInfo, rename, DWORD(buffer.size()));
    if (!renamed) markForDeletion(h, true);  // dropped when closed
    return ::CloseHandle(h) && renamed;
}

void abandonNewFile(FileHandle, NewFile& file)
{
    if (file.handle == kNoFile) return;
    markForDeletion(HANDLE(file.handle), true);
    ::CloseHandle(HANDLE(file.handle));
    file.handle = kNoFile;
}

}  // namespace zova::launcher::platform
