// The program's main line.
#pragma once

namespace zova {

// Runs the program and returns its exit code, 0: at once when another copy already runs
// (that copy is brought to the front), otherwise once the main window has gone and the
// program has ended (shell/ending.h lists every way it ends).
int runProgram(int argc, char** argv);

}  // namespace zova
