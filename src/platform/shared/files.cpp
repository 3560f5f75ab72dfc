// The parts of platform/files.h that read the same on every system.
#include "platform/files.h"

#include "platform/shared/system_files.h"

namespace zova::platform {

namespace fs = std::filesystem;

FileRead readWholeFile(const fs::path& path, std::size_t maxBytes)
{
    FileRead read;
    read.error = systemReadInto(path, maxBytes, read.bytes);
    return read;
}

SaveResult replaceFile(const fs::path& path, const std::string& bytes)
{
    std::error_code ignored;
    if (fs::is_symlink(fs::symlink_status(path, ignored))) {
        // Replace what the link points to, not the link; a dangling link is replaced itself.
        const fs::path resolved = fs::canonical(path, ignored);
        if (!ignored) return systemReplaceAt(resolved, bytes);
    }
    return systemReplaceAt(path, bytes);
}

}  // namespace zova::platform
