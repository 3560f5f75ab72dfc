// The program's main line.
#pragma once

namespace zova {

// Runs the program; returns the process exit code.
int runProgram(int argc, char** argv);

}  // namespace zova
