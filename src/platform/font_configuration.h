// The system's font configuration, which the first text drawn would otherwise read.
#pragma once

namespace zova::platform {

// Reads the system's font configuration now, on the calling thread (Linux: fontconfig's
// files, tens of milliseconds; Windows: nothing to read, the system keeps its fonts).
void readFontConfiguration();

}  // namespace zova::platform
