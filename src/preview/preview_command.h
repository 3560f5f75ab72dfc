// The preview command: composes the shop page around the module text and shows it.
#pragma once

namespace zova {

class MainWindow;

// The click handler of the preview button. Runs the generation checks, assembles the
// module afresh, stores the composed page in previewPageText and shows it in the
// preview window. The clipboard is left alone. While the template set is still empty
// it says so with a message box and shows nothing.
void runPreviewCommand(MainWindow& window);

}  // namespace zova
