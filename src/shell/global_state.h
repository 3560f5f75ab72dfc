// The program-wide state that the shell owns.
//
// serverBase is written once during start-up, before any worker starts, and only read
// afterwards. updateLink is written by the update-notice worker. The workers themselves
// belong to the program's main line (shell/workers.h).
//
// The template set lives in generator/template_set.h, the preview page with the preview,
// and the image-group controls with the main window that owns them.
#pragma once

#include "text/text.h"

namespace zova {

struct ProgramState {
    Text serverBase;
};

// Sets every global to its initial value (start of the program).
void initGlobalState();
// Releases the global texts; run once when the process ends, after the workers have
// stopped. Closes no window.
void exitCleanup();

ProgramState& programState();

// The link of the last version notice read (empty until then). Safe from any thread.
Text updateLink();
void setUpdateLink(const Text& link);

}  // namespace zova
