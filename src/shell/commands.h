// Binds the main window's command buttons to their commands.
#pragma once

namespace zova {

class MainWindow;
class ProgramRun;

// The commands work in `run`, which outlives the window.
void connectCommands(ProgramRun& run, MainWindow& window);

}  // namespace zova
