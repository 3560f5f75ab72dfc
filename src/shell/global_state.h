// The program-wide state that the shell keeps outside the program's run: the link of the
// last version notice, written by the update-notice worker on its own thread.
//
// What one run keeps (the server base, the workers, the preview) belongs to the program's
// run (shell/program_run.h); the template set lives in generator/template_set.h.
#pragma once

#include "text/text.h"

namespace zova {

// Sets every global to its initial value (start of the program).
void initGlobalState();
// Releases the global texts; run once when the process ends, after the workers have
// stopped. Closes no window.
void exitCleanup();

// The link of the last version notice read (empty until then). Safe from any thread.
Text updateLink();
void setUpdateLink(const Text& link);

}  // namespace zova
