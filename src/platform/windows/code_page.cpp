// Code pages on the system's own conversion (MultiByteToWideChar, WideCharToMultiByte),
// called with no flags and no default character: what the system gives is the result.
#include "platform/code_page.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace zova::platform {

namespace {

// The program's ANSI code page is GBK whatever the system's is.
UINT systemCodePage(int codePage) { return codePage == 0 ? 936u : static_cast<UINT>(codePage); }

}  // namespace

std::u16string codePageToUtf16(std::string_view bytes, int codePage)
{
    bytes = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    if (bytes.empty() || bytes.size() > INT_MAX) return {};
    const UINT cp = systemCodePage(codePage);
    const int n = static_cast<int>(bytes.size());
    const int units = ::MultiByteToWideChar(cp, 0, bytes.data(), n, nullptr, 0);
    if (units <= 0) return {};
    std::u16string out(static_cast<std::size_t>(units), u'\0');
    const int made = ::MultiByteToWideChar(cp, 0, bytes.data(), n, reinterpret_cast<wchar_t*>(out.data()), units);
    out.resize(static_cast<std::size_t>(std::max(made, 0)));
    return out;
}

std::string utf16ToCodePage(std::u16string_view wide, int codePage)
{
    wide = wide.substr(0, std::min(wide.size(), wide.find(u'\0')));
    if (wide.empty() || wide.size() > INT_MAX) return {};
    const UINT cp = systemCodePage(codePage);
    const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
    const int n = static_cast<int>(wide.size());
    const int size = ::WideCharToMultiByte(cp, 0, in, n, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    const int made = ::WideCharToMultiByte(cp, 0, in, n, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(std::max(made, 0)));
    return out;
}

}  // namespace zova::platform
