// The live preview in the system's browser: a small HTTP server of the program's own on
// 127.0.0.1 serves the preview page, a small script of the preview and a stream of
// server-sent events that carries every new module into the open pages, where the script
// puts it in place of the old one.
//
// Who may ask: the address carries a random token of 128 bits from the system's random
// source, "http://127.0.0.1:PORT/TOKEN/"; a request for any other path gets 404. A request
// whose Host is not "127.0.0.1:PORT" (a name of another site resolved to this machine) or
// that carries an Origin other than "http://127.0.0.1:PORT" is refused with 403, and any
// method but GET with 405, before its path is looked at. Nothing is read from the disk.
#pragma once

#include "text/text.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zova {

// What the page's script writes to the console when a new module has been painted (two
// animation frames after it went in), before the module's number; the page also keeps
// the number in window.__zovaModulePainted.
extern const char* const kLivePaintedNote;
// What the page says once the program has ended (its stream ended or cannot be reached).
extern const char* const kLivePreviewEndedNotice;

// The preview page as the server serves it: the composed page, then the script of the
// preview (a tag after the page's own end, which the browser puts at the end of its body).
std::string livePreviewPage(const Text& composedPage, const std::string& token, std::uint64_t moduleNumber);

// The event that carries a module: its number as the event's id, its text as a JSON
// string of UTF-8 (the stream's own encoding; the module itself is GBK).
std::string liveModuleEvent(const Text& moduleText, std::uint64_t moduleNumber);

class LivePreviewServer {
public:
    LivePreviewServer();
    ~LivePreviewServer();  // stops
    LivePreviewServer(const LivePreviewServer&) = delete;
    LivePreviewServer& operator=(const LivePreviewServer&) = delete;

    // Starts the server with a new token (nothing when it runs). False with the reason
    // when the random source or the port fails.
    bool start(std::string* problem);
    bool running() const;
    // "http://127.0.0.1:PORT/TOKEN/"; empty unless running.
    std::string address() const;

    // The module the open pages take, and the page that a new request gets from now on
    // (the stored shop page with this module in it). Only the newest counts: a stream that
    // has not sent the one before sends this one instead.
    void publish(const Text& moduleText);

    // Tells the open pages that the program ends, closes their streams and the server.
    void stop();

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zova
