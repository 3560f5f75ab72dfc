// A command-line program's arguments and standard streams.
#pragma once

#include <string>
#include <vector>

namespace zova::platform {

// The program's arguments, its name first, as UTF-8 (on Windows from the wide command
// line, so that names in any script come through whole; elsewhere as given).
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Standard output passes bytes through unchanged (no line-end translation on Windows).
void useBinaryStandardOutput();

}  // namespace zova::platform
