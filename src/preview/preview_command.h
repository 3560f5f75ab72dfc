// The preview command: composes the shop page around the module text and shows it.
#pragma once

namespace zova {

class MainWindow;

void runPreviewCommand(MainWindow& window);

}  // namespace zova
