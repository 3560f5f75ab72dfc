// The preview page: the stored shop page with the module text in its full-width
// user-defined area.
#pragma once

#include "text/text.h"

namespace zova {

// The insertion marker: the only content of the shop page's full-width module area.
extern const char* const kPreviewMarker;

// The stored shop page (GBK), marker included.
Text previewPageTemplate();

// The shop page with the marker replaced by `moduleText` (one replace pair, every
// occurrence, Latin letters matching regardless of case). The page holds the marker
// once, so the module text stands once in the result.
Text composePreviewPage(const Text& moduleText);

}  // namespace zova
