// Binds the main window's command buttons to their commands.
#pragma once

namespace zova {

class MainWindow;

void connectCommands(MainWindow& window);

}  // namespace zova
