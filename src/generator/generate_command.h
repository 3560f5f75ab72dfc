// The generate-and-copy command and the input checks it shares with the preview.
#pragma once

namespace zova {

class MainWindow;

// Reads the first picture address and the module size; may show message boxes.
// Returns true to proceed.
bool checkGenerationInputs(MainWindow& window);

// The click handler of the generate button.
void generateAndCopy(MainWindow& window);

}  // namespace zova
