// The few system services the launcher needs (posix/launcher_*.cpp, windows/launcher_*.cpp).
// Paths are UTF-8; the Windows side turns them into UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zova::launcher::platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Full path of the running executable, or "" when it cannot be learned.
std::string ownExecutablePath();

// Opens a file for reading, letting others read it at the same time.
FileHandle openForReading(const std::string& path);
bool fileSize(FileHandle file, std::uint64_t& size);
// Reads exactly n bytes at position pos; false on a failed or short read.
bool readAt(FileHandle file, std::uint64_t pos, void* into, std::size_t n);
void closeFile(FileHandle file);

// The directories that may hold the extraction folder, in order of preference: on POSIX
// $XDG_RUNTIME_DIR, $TMPDIR, /tmp; on Windows the system's temporary folder. Each is an existing directory named by an
// absolute path, listed once and ending with the path separator. Empty when there is none.
std::vector<std::string> temporaryDirectories();

struct ExtractionFolder {
    FileHandle handle = kNoFile;
    std::string path;            // ends with the path separator
    bool allowsPrograms = true;  // false when its file system may not run programs (noexec)
};

// Opens the extraction folder `name` in the first of dirs where it can be used: created
// with access for the user only, or taken when it is a real directory (not a link, junction
// or other reparse point) owned by the user with no access for anybody else; otherwise the
// next directory is tried. In a directory that others may write to, the folder's name ends
// with "-<user id>" (Windows: the user's SID), so that other users' starts never take it. A folder on a file system
// that may not run programs is taken only when no directory offers another.
bool openPrivateFolder(const std::vector<std::string>& dirs, const std::string& name, ExtractionFolder& folder);

// Removes the partial files that starts which no longer run left in the folder; a file
// that a running start is writing is never touched.
void removeStalePartialFiles(FileHandle folder);

// Opens for reading the folder's file `name` when it may be used as it is, should its
// content prove to be the archive's: a regular file of `size` bytes, not a link (nor a
// junction or other reparse point), with no other name, owned by the user and open to
// nobody else (on POSIX its mode exactly 0700, as the files written here get it). kNoFile
// when there is none or it is anything else. Nothing about the file changes: it is not
// opened for writing, and on Linux its access time stays too.
FileHandle openUnpackedFile(FileHandle folder, const std::string& name, std::uint64_t size);

// A file being written into the folder, in pieces. Once complete it is renamed over the
// entry's name, so a file that a running copy has mapped is replaced, never changed in
// place.
struct NewFile {
    FileHandle handle = kNoFile;
    char partialName[64] = {};  // its name in the folder while partial ("" while it has none)
};

// Starts a new file in the folder; false when none can be made.
bool beginNewFile(FileHandle folder, NewFile& file);
// Appends n bytes; false on a failed write.
bool appendToNewFile(NewFile& file, const std::uint8_t* data, std::size_t n);
// Gives the complete file the name `name`, replacing what had it (links are not followed),
// and closes it. False, with nothing changed, when it cannot.
bool replaceWithNewFile(FileHandle folder, NewFile& file, const std::string& name);
// Drops a file that will not be completed.
void abandonNewFile(FileHandle folder, NewFile& file);

// Dynamic libraries, loaded by absolute path (or by a library's plain name, searched as
// the system searches a program's libraries; on Windows only in the system's folder).
void* loadLibrary(const std::string& path);

// Lets every thread of the process allocate from the one heap of the main thread. The C
// library (glibc) would give threads heaps of their own (the unpacking's here, then the font
// configuration's reading, the window system's event reader, the background jobs), each
// keeping the pages it once held for the life of the process. Called before the first
// thread starts; nothing to do on Windows.
void shareOneHeap();

// Runs `beside` on a new thread while `here` runs on the calling one, and returns once both
// have ended; on Windows `here` starts once the new thread runs. Where no thread can be
// started, runs both here, `beside` first.
void runBeside(const std::function<void()>& beside, const std::function<void()>& here);
void* findSymbol(void* library, const char* name);

// Memory straight from the system, in whole pages, untouched until used; given back to the
// system at once by givePages (n as given to takePages). nullptr when not available.
void* takePages(std::size_t n);
void givePages(void* pages, std::size_t n);

// An error message: always to standard error, and in a message box titled "Error" (on
// POSIX when a display is available and a desktop dialog tool is installed; on Windows
// MessageBoxW with the stop icon and an OK button).
void showError(const char* message);

}  // namespace zova::launcher::platform
