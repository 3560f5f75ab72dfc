#include "preview/preview_command.h"

#include "editor/main_window.h"

namespace zova {

void runPreviewCommand(MainWindow&) {}

}  // namespace zova
