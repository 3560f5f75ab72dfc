// The template download: fetches the forum page that carries the template set and
// publishes it as the current set.
#pragma once

#include "text/text.h"

namespace zova {

// Runs on its own worker thread; touches no widget.
void fetchTemplateSet(const Text& serverBase);

}  // namespace zova
