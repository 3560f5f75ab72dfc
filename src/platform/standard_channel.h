// A program whose standard input and output are its channel to the program that started
// it (the preview process): built only where the browser engine is, so on Linux alone.
#pragma once

namespace zova::platform {

// The channel to the program, taken off the standard input and output the program
// started this process with: the two pipes move to descriptors of their own, which the
// browser's helper processes do not inherit; standard input then reads nothing and
// standard output writes to standard error, so that nothing another part prints can
// reach the channel. False (errno set) when that fails.
struct StandardChannel {
    int input = -1;
    int output = -1;
};
bool takeStandardChannel(StandardChannel& channel);

// Ends this process when the program that started it ends, whichever way it ends. A
// guard beside the end of the channel's input, set before the browser starts.
void endWithParent();

}  // namespace zova::platform
