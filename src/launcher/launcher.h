// The launcher's start-up: unpack the runtime archive at the end of its own file, load the
// kernel library from the extraction folder and hand it the program block.
#pragma once

#include <string>

namespace zova::launcher {

// Runs start-up on the file at ownPath (normally the running executable). On failure shows
// the step's message and returns 1; otherwise returns 0 once the kernel's entry routine
// has returned. kernelLibraries names libraries the kernel library is known to need
// (separated by ':', may be empty): they are loaded while the archive is unpacked.
int runLauncher(const std::string& ownPath, int argc, char** argv, const char* kernelLibraries = "");

}  // namespace zova::launcher
