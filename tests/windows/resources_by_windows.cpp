// The Windows programs' resources as Windows itself reads them (under wine in the cross
// build): the version information through GetFileVersionInfoW and VerQueryValueW, the icon
// through ExtractIconExW and LoadImageW, the manifest through FindResourceW, from the built
// files, the packed product among them.
//
//     resources_by_windows EXPECTED
//
// EXPECTED is a UTF-8 file of tab-separated lines: "version V", "product NAME",
// "copyright TEXT", and "file PATH NAME DESCRIPTION" for each file to read (a path ending in
// .exe is a program: icon and manifest too). Prints one line per check; exit status 0 when
// every check passed.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Shared tally that check() raises and main() turns into the exit status, so a failed check lets
// the remaining files still be examined.
int failures = 0;

// Calls the API twice: the first call, with a null buffer, only returns the length in UTF-16
// units, and the second fills a string of that size. The byte count is passed explicitly, so no
// terminator is counted or written: the two bytes of "é" give size 1.
std::wstring wide(const std::string& text)
{
    // MultiByteToWideChar fails on a zero-length input, so empty text has to return before the
    // call.
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// Hands the condition back so that a caller can stop when its later steps depend on it. The flush
// keeps the lines already printed visible even if a following system call crashes the process.
bool check(bool condition, const std::string& what)
{
    std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!condition) ++failures;
    return condition;
}

struct Expected {
    std::string version, product, copyright;
    struct File {
        std::string path, name, description;
    };
    std::vector<File> files;
};

bool readExpected(const char* path, Expected& expected)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream split(line);
        // std::getline yields no field after a final tab, so "product" followed by a tab and
        // nothing else gives one field, matches no branch and makes the whole file invalid.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 2 && fields[0] == "version")
            expected.version = fields[1];
        else if (fields.size() == 2 && fields[0] == "product")
            expected.product = fields[1];
        else if (fields.size() == 2 && fields[0] == "copyright")
            expected.copyright = fields[1];
        else if (fields.size() == 4 && fields[0] == "file")
            expected.files.push_back({fields[1], fields[2], fields[3]});
        else if (!line.empty())
            return false;
    }
    return !expected.version.empty() && !expected.files.empty();
}

// Looks up one string of the given language table. VerQueryValueW returns a pointer into the
// block, so the text is copied out here. The length includes the terminator, which wcsnlen cuts
// off. A missing field becomes "(none)", which then shows up in the failed check's line.
std::wstring versionString(const std::vector<BYTE>& block, const std::wstring& table, const wchar_t* field)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = L"\\StringFileInfo\\" + table + L"\\" + field;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || !value || length == 0) return L"(none)";
    return std::wstring(static_cast<const wchar_t*>(value), wcsnlen(static_cast<const wchar_t*>(value), length));
}

void checkVersion(const Expected& expected, const Expected::File& file, const std::string& label, bool program)
{
    const std::wstring path = wide(file.path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> block(size ? size : 1);
    // The size test comes first, so GetFileVersionInfoW is not called for a file without version
    // information. Everything below reads from the block, hence the early return.
    if (!check(size > 0 && GetFileVersionInfoW(path.c_str(), 0, size, block.data()),
               label + ": GetFileVersionInfoW reads its version information"))
        return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    unsigned parts[4] = {0, 0, 0, 0};
    std::sscanf(expected.version.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
    const DWORD ms = (parts[0] << 16) | parts[1], ls = (parts[2] << 16) | parts[3];
    // The query "\" asks for the fixed block. The comparisons are nested under this check because
    // they dereference the pointer.
    if (check(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
                  length >= sizeof(VS_FIXEDFILEINFO),
              label + ": the fixed version information")) {
        check(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls && fixed->dwProductVersionMS == ms &&
                  fixed->dwProductVersionLS == ls,
              label + ": file and product version " + expected.version);
        check(fixed->dwFileType == (program ? VFT_APP : VFT_DLL), label + (program ? ": a program" : ": a library"));
    }
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    // Only the first translation is used. Its language and code page name the string table to
    // search, so without it no string field can be looked up.
    if (!check(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                              &length) &&
                   translations && length >= sizeof(Translation),
               label + ": a translation"))
        return;
    wchar_t table[9];
    // Eight hexadecimal digits and a terminator fill the nine characters. Language 1033 with code
    // page 1200 gives "040904b0", and the query becomes \StringFileInfo\040904b0\ProductName.
    swprintf(table, 9, L"%04x%04x", translations->language, translations->codePage);
    const struct {
        const wchar_t* field;
        std::string want;
    } fields[] = {
        {L"ProductName", expected.product},      {L"FileDescription", file.description},
        {L"FileVersion", expected.version},      {L"ProductVersion", expected.version},
        {L"LegalCopyright", expected.copyright}, {L"OriginalFilename", file.name},
    };
    for (const auto& [field, want] : fields) {
        const std::string got = narrow(versionString(block, table, field));
        check(got == want, label + ": " + narrow(field) + " is \"" + want + "\" (\"" + got + "\")");
    }
}

void checkIconAndManifest(const Expected::File& file, const std::string& label)
{
    const std::wstring path = wide(file.path);
    // With index -1 and null arrays the function extracts nothing and returns the number of icons
    // in the file.
    check(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0) >= 1, label + ": ExtractIconExW finds an icon");
    HICON large = nullptr, small = nullptr;
    check(ExtractIconExW(path.c_str(), 0, &large, &small, 1) >= 1 && large && small,
          label + ": ExtractIconExW gives its large and small icon");
    // Extracted icons belong to the caller, and either one may be null when the extraction fell
    // short.
    if (large) DestroyIcon(large);
    if (small) DestroyIcon(small);

    // These flags map the file for reading its resources only: no entry point runs and no imports
    // are resolved.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!check(module != nullptr, label + ": loads as a resource file")) return;
    for (int size : {16, 32, 48, 256}) {
        HICON icon = static_cast<HICON>(LoadImageW(module, L"IDI_ICON1", IMAGE_ICON, size, size, 0));
        // Zeroed so that the clean-up below finds null handles when GetIconInfo was not reached or
        // failed.
        ICONINFO info = {};
        BITMAP bitmap = {};
        // A monochrome icon has no colour bitmap, so its mask supplies the width instead.
        const bool loaded = icon && GetIconInfo(icon, &info) &&
                            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        check(loaded && bitmap.bmWidth == size, label + ": LoadImageW loads the icon IDI_ICON1 at " +
                                                    std::to_string(size) + " pixels (" +
                                                    std::to_string(loaded ? bitmap.bmWidth : 0) + ")");
        // GetIconInfo creates new bitmaps for the caller, so both are deleted in addition to the
        // icon itself.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (icon) DestroyIcon(icon);
    }
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // Resource data has no terminator, so its length comes from SizeofResource. The copy is made
    // while the module is still loaded, because the pointer is invalid after FreeLibrary.
    const std::string manifest = data ? std::string(data, SizeofResource(module, found)) : std::string();
    check(manifest.find("level=\"asInvoker\"") != std::string::npos &&
              manifest.find(">PerMonitorV2") != std::string::npos,
          label + ": FindResourceW finds the application manifest, resource 1 (" + std::to_string(manifest.size()) +
              " bytes)");
    FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv)
{
    Expected expected;
    if (argc != 2 || !readExpected(argv[1], expected)) {
        std::fprintf(stderr, "usage: resources_by_windows EXPECTED (a file of tab-separated lines)\n");
        return 2;
    }
    for (const auto& file : expected.files) {
        // Without a separator find_last_of returns npos, and adding 1 wraps it to 0, so the whole
        // path becomes the label.
        const std::string label = file.path.substr(file.path.find_last_of("/\\") + 1);
        // The comparison is case-sensitive and needs at least one character before ".exe". Other
        // names are expected to carry the library file type and skip the icon and manifest checks.
        const bool program = label.size() > 4 && label.compare(label.size() - 4, 4, ".exe") == 0;
        checkVersion(expected, file, label, program);
        if (program) checkIconAndManifest(file, label);
    }
    if (failures) std::printf("%d check(s) failed\n", failures);
    return failures ? 1 : 0;
}
