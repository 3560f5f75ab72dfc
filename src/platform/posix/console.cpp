/*
 * Copies the arguments, program name included; standard output has no text mode to leave here.
 */
#include "platform/console.h"

namespace zova::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void useBinaryStandardOutput() {}

}  // namespace zova::platform
