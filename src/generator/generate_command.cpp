/*
 * Answers the input check with false and leaves the window untouched.
 */
#include "generator/generate_command.h"

#include "editor/main_window.h"

namespace zova {

bool checkGenerationInputs(MainWindow&) { return false; }
void generateAndCopy(MainWindow&) {}

}  // namespace zova
