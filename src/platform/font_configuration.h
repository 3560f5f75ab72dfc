// The system's font configuration, read ahead of the first text drawn.
#pragma once

namespace zova::platform {

// Reads the font configuration (POSIX: fontconfig's files, which takes a while on a cold
// start); safe to call on any thread. Nothing to do on Windows, whose fonts the system
// keeps loaded.
void readFontConfiguration();

}  // namespace zova::platform
