// Plain X11 access for the tests of the real program: finding its windows, the stacking
// order, and closing a window the way a window manager asks it to.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace zova::testing {

class XDisplay {
public:
    XDisplay();  // the display of $DISPLAY; check ok()
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;
    bool ok() const { return display_ != nullptr; }

    struct WindowInfo {
        unsigned long id = 0;
        pid_t pid = 0;      // _NET_WM_PID, 0 when absent
        std::string title;  // _NET_WM_NAME (UTF-8), else WM_NAME
        bool viewable = false;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The children of the root window, bottom of the stack first.
    std::vector<WindowInfo> topLevelWindows();
    std::vector<WindowInfo> viewableWindowsOf(pid_t pid);
    std::optional<WindowInfo> viewableWindow(pid_t pid, const std::string& title);

    // Sends WM_DELETE_WINDOW, as a window manager does when the user closes the window.
    void requestClose(unsigned long window);
    // A plain window of the test's own, mapped at the given place.
    unsigned long createCover(int x, int y, int width, int height);
    // Destroys a window, also one of another client (as xdotool windowclose does).
    void destroyWindow(unsigned long window);
    // Cuts the connection of the client that owns the window (as xkill does).
    void killClient(unsigned long window);
    // How many of the window's pixels, looked at on a grid of `step` pixels, have this
    // colour (each channel within 2). -1 when the window cannot be read.
    long countPixels(unsigned long window, int red, int green, int blue, int step = 4);
    // Index of the window in the stacking order (higher is nearer the top); -1 if absent.
    int stackIndex(unsigned long window);

private:
    ::_XDisplay* display_ = nullptr;
};

}  // namespace zova::testing

namespace zova::testing {

// A minimal clipboard manager, as desktop sessions run one: it owns CLIPBOARD_MANAGER and,
// when a program that owns the clipboard ends and asks it to SAVE_TARGETS, fetches the
// clipboard text (UTF8_STRING) before the program goes.
class ClipboardManager {
public:
    ClipboardManager();  // check ok()
    ~ClipboardManager();
    ClipboardManager(const ClipboardManager&) = delete;
    ClipboardManager& operator=(const ClipboardManager&) = delete;
    bool ok() const { return ok_; }
    // The texts saved so far, one per SAVE_TARGETS request.
    std::vector<std::string> saved();

private:
    void run();
    struct State;
    State* state_;
    bool ok_ = false;
};

}  // namespace zova::testing
