// The program's main line.
#pragma once

namespace zova {

// Runs the program. Returns 0 when another copy already runs (that copy is brought to
// the front); otherwise the process ends with exit code 0 when the main window closes.
int runProgram(int argc, char** argv);

}  // namespace zova
