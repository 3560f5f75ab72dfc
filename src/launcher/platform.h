// The few system services the launcher needs. This file and platform_posix.cpp are the
// only parts that know the operating system; another system supplies its own .cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// The directory under which the extraction folder is made, ending with the path
// separator: $XDG_RUNTIME_DIR when set, else $TMPDIR, else /tmp. False when it is not
// an existing directory.
bool temporaryDirectory(std::string& dir);

// Creates dir + name with access for the user only, or takes the existing one when it is
// a real directory (not a link) owned by the user with no access for anybody else.
// On success gives a handle to the folder and its path ending with the separator.
bool openPrivateFolder(const std::string& dir, const std::string& name, FileHandle& folder,
                       std::string& folderPath);

// Writes the bytes to a new file in the folder and renames it over `name`, so a file that
// a running copy has mapped is replaced, never changed in place. Links are not followed.
// False (and nothing changed) when the file cannot be written.
bool writeFileReplacing(FileHandle folder, const std::string& name, const std::uint8_t* data,
                        std::size_t size);

// Dynamic libraries, loaded by absolute path.
void* loadLibrary(const std::string& path);
void* findSymbol(void* library, const char* name);

// An error message: always to standard error, and in a message box titled "Error" when a
// display is available and a desktop dialog tool is installed.
void showError(const char* message);

}  // namespace zova::launcher::platform
