// What the system's HTTP stack adds to every request on its own, and where the tests run
// on an emulation of the system that cannot show a behaviour.
#pragma once

#include <iostream>
#include <string>

#ifdef _WIN32
#include <winsock2.h>  // before windows.h, which the test servers need so
#include <windows.h>
#endif

namespace zova::test {

#ifdef _WIN32
// WinHTTP ends every request head with this line, whatever the caller adds or replaces,
// and writes a line without a value with a blank after its colon.
inline const std::string kStackLines = "Connection: Keep-Alive\r\n";
inline const std::string kEmptyValue = ": ";

// Wine stands in for Windows in the cross build's tests.
inline bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
inline const std::string kStackLines;
inline const std::string kEmptyValue = ":";
inline bool underWine() { return false; }
#endif

// True, with a note in the test's output, when `what` cannot be shown here.
inline bool wineCannotShow(const std::string& what) {
    if (!underWine()) return false;
    std::cout << "[ NOT SHOWN ] under wine: " << what << std::endl;
    return true;
}

}  // namespace zova::test
