/*
 * Looks at and acts on X windows for tests, and keeps clipboard text the way a desktop session
 * would. Window queries build on one listing of the root window's children, which other methods
 * filter or search, so each call sees the server's state at that moment. Requests go out over a
 * connection opened at construction; callers check ok() first, as most methods use it unchecked.
 * The clipboard half has its own connection, served by a worker thread that answers save requests
 * until destruction, and shares the saved texts under a mutex.
 */
#include "support/x_display.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zova::testing {

namespace {
// Windows come and go while the test looks at them: a request on a window that is gone
// fails, and the test reads that as "not there" instead of ending.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

// Tries up to 50 times with 100 ms after each failure, so a display that is still starting gets
// about five seconds. The error handler applies to the whole process, not just this connection;
// Xlib's default one would end the program on the first failed request.
XDisplay::XDisplay()
{
    XSetErrorHandler(ignoreErrors);
    for (int attempt = 0; attempt < 50 && !display_; ++attempt) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) {
            std::fprintf(stderr, "XOpenDisplay failed: errno %d (%s)\n", errno, std::strerror(errno));
            ::usleep(100000);
        }
    }
}

XDisplay::~XDisplay()
{
    if (display_) XCloseDisplay(display_);
}

namespace {

// Empty when the property is absent, has another type or is not made of bytes. The length limit
// counts 32-bit units: 4096 of them are 16384 bytes.
std::string stringProperty(Display* d, Window w, Atom property, Atom type)
{
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (actualType == type && format == 8) result.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return result;
}

pid_t pidProperty(Display* d, Window w)
{
    Atom actualType;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = 0;
    const Atom netWmPid = XInternAtom(d, "_NET_WM_PID", False);
    if (XGetWindowProperty(d, w, netWmPid, 0, 1, False, XA_CARDINAL, &actualType, &format, &count, &after, &data) ==
            Success &&
        data) {
        // Xlib hands out format 32 items as longs, even where a long has 64 bits, so the data is
        // read as unsigned long and then narrowed.
        if (count == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

}  // namespace

std::vector<XDisplay::WindowInfo> XDisplay::topLevelWindows()
{
    std::vector<WindowInfo> result;
    if (!display_) return result;
    // Lets the server finish this connection's earlier requests before the tree is read.
    XSync(display_, False);
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return result;
    const Atom netWmName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    for (unsigned int i = 0; i < count; ++i) {
        WindowInfo info;
        info.id = children[i];
        XWindowAttributes attributes;
        // A window can go between the tree query and this call; it is then left out of the list.
        if (!XGetWindowAttributes(display_, children[i], &attributes)) continue;
        info.viewable = attributes.map_state == IsViewable;
        info.x = attributes.x;
        info.y = attributes.y;
        info.width = attributes.width;
        info.height = attributes.height;
        info.pid = pidProperty(display_, children[i]);
        info.title = stringProperty(display_, children[i], netWmName, utf8);
        // Programs that set no UTF-8 title may still have the older property; it is read only when
        // its type is STRING.
        if (info.title.empty()) info.title = stringProperty(display_, children[i], XA_WM_NAME, XA_STRING);
        result.push_back(info);
    }
    if (children) XFree(children);
    return result;
}

std::vector<XDisplay::WindowInfo> XDisplay::viewableWindowsOf(pid_t pid)
{
    std::vector<WindowInfo> result;
    for (const WindowInfo& w : topLevelWindows()) {
        if (w.viewable && w.pid == pid) result.push_back(w);
    }
    return result;
}

// The title must match exactly. If several windows match, the lowest in the stack is returned.
std::optional<XDisplay::WindowInfo> XDisplay::viewableWindow(pid_t pid, const std::string& title)
{
    for (const WindowInfo& w : viewableWindowsOf(pid)) {
        if (w.title == title) return w;
    }
    return std::nullopt;
}

// Only asks: the flush sends the message without waiting for the program to act on it, so the
// window may still be there on return.
void XDisplay::requestClose(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

unsigned long XDisplay::createCover(int x, int y, int width, int height)
{
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving, framing or restacking the cover, so it lands exactly
    // where the test put it.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display_, screen);
    const Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, w);
    XSync(display_, False);
    return w;
}

void XDisplay::destroyWindow(unsigned long window)
{
    XDestroyWindow(display_, window);
    // Waits until the server has handled the request, so a listing made next no longer holds the
    // window.
    XSync(display_, False);
}

void XDisplay::killClient(unsigned long window)
{
    XKillClient(display_, window);
    XSync(display_, False);
}

// The result counts grid samples, not area: a 100 x 40 window at step 4 has 25 x 10 = 250 samples.
// The step must be at least 1 for the loops to advance.
long XDisplay::countPixels(unsigned long window, int red, int green, int blue, int step)
{
    XWindowAttributes attributes{};
    // XGetImage fails on a window that is not viewable, so this is checked first.
    if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) return -1;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return -1;
    // Compares the lowest byte, so the shifts below pick the channel: pixel 0x336699 gives red 51,
    // green 102 and blue 153. A wanted 100 accepts 98 to 102.
    auto close = [](unsigned long value, int wanted) { return std::abs(static_cast<int>(value & 0xff) - wanted) <= 2; };
    long count = 0;
    for (int y = 0; y < image->height; y += step) {
        for (int x = 0; x < image->width; x += step) {
            const unsigned long pixel = XGetPixel(image, x, y);
            if (close(pixel >> 16, red) && close(pixel >> 8, green) && close(pixel, blue)) ++count;
        }
    }
    XDestroyImage(image);
    return count;
}

// Skipped windows take no index, so use the value to compare positions within an unchanged stack.
int XDisplay::stackIndex(unsigned long window)
{
    const auto windows = topLevelWindows();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].id == window) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace zova::testing

#include <poll.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace zova::testing {

// From its start until it is joined, the worker alone uses the display connection; the mutex
// guards only the saved texts.
struct ClipboardManager::State {
    Display* display = nullptr;
    Window window = 0;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<std::string> saved;
    std::thread thread;
};

ClipboardManager::ClipboardManager() : state_(new State)
{
    state_->display = XOpenDisplay(nullptr);
    if (!state_->display) return;
    Display* d = state_->display;
    // Never mapped: it serves as the selection's owner and as the place where the clipboard text
    // is delivered.
    state_->window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    XSetSelectionOwner(d, manager, state_->window, CurrentTime);
    XSync(d, False);
    // Setting the owner reports no result, so ownership is read back. The thread starts only if it
    // was gained.
    ok_ = XGetSelectionOwner(d, manager) == state_->window;
    if (ok_) state_->thread = std::thread([this] { run(); });
}

// The order matters: the flag ends the worker's loop, the join waits for it, and only then can the
// connection it uses be closed.
ClipboardManager::~ClipboardManager()
{
    state_->stopping = true;
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->display) XCloseDisplay(state_->display);
    delete state_;
}

std::vector<std::string> ClipboardManager::saved()
{
    std::lock_guard lock(state_->mutex);
    return state_->saved;
}

void ClipboardManager::run()
{
    Display* d = state_->display;
    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom slot = XInternAtom(d, "ZOVA_TEST_SAVED", False);

    // Waits for the next event, giving up when the manager stops.
    auto nextEvent = [&](XEvent& event) {
        while (!state_->stopping) {
            // Checked before polling, because events Xlib has already read into its queue would
            // not wake the poll.
            if (XPending(d)) {
                XNextEvent(d, &event);
                return true;
            }
            // The 50 ms limit bounds how long a stop request goes unnoticed.
            pollfd fd{ConnectionNumber(d), POLLIN, 0};
            ::poll(&fd, 1, 50);
        }
        return false;
    };

    XEvent event;
    while (nextEvent(event)) {
        if (event.type != SelectionRequest) continue;
        const XSelectionRequestEvent request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // None tells the requestor it was refused; this stands for anything but a SAVE_TARGETS
        // request to the manager.
        reply.property = None;
        if (request.selection == manager && request.target == saveTargets) {
            // The clipboard's owner is asked to write its text into the slot property of this
            // window, and a SelectionNotify reports the outcome.
            XConvertSelection(d, clipboard, utf8, slot, state_->window, CurrentTime);
            XFlush(d);
            XEvent notify;
            while (nextEvent(notify) && notify.type != SelectionNotify) {}
            std::string text;
            if (notify.type == SelectionNotify && notify.xselection.property == slot) {
                Atom type;
                int format;
                unsigned long count, after;
                unsigned char* data = nullptr;
                // Reads up to 64 MiB (1 << 24 units of four bytes) and deletes the property once
                // it is read to the end.
                if (XGetWindowProperty(d, state_->window, slot, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                                       &count, &after, &data) == Success &&
                    data) {
                    text.assign(reinterpret_cast<char*>(data), count);
                    XFree(data);
                }
            }
            {
                // Stored before the reply goes out, so a program that ends on the reply has its
                // text saved already. A failed conversion adds an empty text.
                std::lock_guard lock(state_->mutex);
                state_->saved.push_back(text);
            }
            reply.property = request.property;
        }
        XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
}

}  // namespace zova::testing
