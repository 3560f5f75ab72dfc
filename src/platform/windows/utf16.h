// UTF-8 and UTF-16 for the Windows calls of this layer, which all take wide paths and
// names. Internal to src/platform/windows.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zova::platform::windows {

inline std::wstring toWide(std::string_view utf8)
{
    // The conversion call treats a length of zero as an error, so empty text is answered first.
    if (utf8.empty()) return {};
    // The first call only measures, the second converts. With an explicit length no terminating
    // null is counted, so the size is exactly that of the text.
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

inline std::string toUtf8(std::wstring_view wide)
{
    if (wide.empty()) return {};
    // Measured and converted in two calls as in toWide; a failed measurement gives an empty
    // string.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                            nullptr);
    return utf8;
}

// The system's text for an error code, without its line break.
inline std::string errorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // When no message is found the buffer stays null and the length is 0, which leads to the
    // "error" text with the number below.
    std::wstring text(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : toUtf8(text);
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    Handle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, OpenProcess and CreateEventW as null.
    // Storing both as null lets one test cover them.
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() { reset(); }
    // The source is left empty, so the handle is closed once, by its new owner.
    Handle(Handle&& other) noexcept : handle_(other.release()) {}
    Handle& operator=(Handle&& other) noexcept
    {
        // Moving onto itself would otherwise close the handle and keep null.
        if (this != &other) {
            reset();
            handle_ = other.release();
        }
        return *this;
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Gives the handle up without closing it; closing becomes the caller's task.
    HANDLE release()
    {
        HANDLE handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    void reset()
    {
        if (handle_) CloseHandle(handle_);
        // Cleared so that the destructor, which also calls this, does not close the same handle
        // again.
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace zova::platform::windows
