// The messages between the program and its preview process (zova-preview), over the
// child's standard input and output: anonymous pipes that only the two processes hold, so
// the peer is the process the program started. A message is a 4-byte big-endian length
// (of what follows), one byte naming the kind, then the payload.
#pragma once

#include <QByteArray>

#include <optional>

namespace zova {

enum class PreviewMessage : char {
    // Program to preview process.
    ShowPage = 'P',      // a whole GBK page: show it in a new window, or rewrite and raise the open one
    UpdateModule = 'M',  // a GBK module text: put it into the open page's module area in place
    Evaluate = 'E',      // a script (UTF-8) to run in the open page; answered with Value
    // Preview process to program.
    Ready = 'R',          // the process runs and its browser can start: it takes messages now
    PageShown = 'S',      // the page of the latest ShowPage has loaded ("1" or "0": loaded well)
    ModulePainted = 'U',  // the module of the latest UpdateModule is on screen (payload: its sequence number)
    Value = 'V',          // the JSON text of an Evaluate's result
    WindowClosed = 'C',   // the designer closed the preview window; the process waits for the next page
    Stopped = 'X',        // the browser stopped (payload: why, for the log); the process ends next
    CannotStart = 'N',    // the browser cannot run here (payload: why); the process ends next
};

// The longest message either side takes (a page is some tens of kilobytes; a module with
// 201 groups a few hundred). Anything longer is a broken channel.
inline constexpr qsizetype kMaximumPreviewMessage = 64 * 1024 * 1024;

struct PreviewFrame {
    PreviewMessage kind;
    QByteArray payload;
};

// One message as it goes over the channel.
QByteArray previewFrame(PreviewMessage kind, const QByteArray& payload = {});

// Takes the bytes as they arrive and hands out whole messages. Both ends read with it: the
// program as its pipe hands it bytes, the preview process with reads that wait for as many
// bytes as they ask for (bytesWanted()).
class PreviewFrameReader {
public:
    void append(const QByteArray& bytes) { buffer_ += bytes; }
    // The next whole message, or nothing while it has not fully arrived, or when the
    // channel is broken (a length over the limit, or no kind byte).
    std::optional<PreviewFrame> next();
    bool broken() const { return broken_; }
    // How many more bytes the message that has begun (or the next one's length) needs; never
    // more than that, so a waiting read of this many bytes never waits for a message that
    // has not been sent. 0 when next() has something to say: a whole message, or that the
    // channel is broken.
    qsizetype bytesWanted() const;

private:
    QByteArray buffer_;
    bool broken_ = false;
};

}  // namespace zova
