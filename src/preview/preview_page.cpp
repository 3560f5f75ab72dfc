/*
 * Builds the preview page by swapping the marker in the stored shop page for the module text.
 */
#include "preview/preview_page.h"

#include "shop/shop_page.h"

namespace zova {

const char* const kPreviewMarker = "fgdgfffffffffffffffddsfd";

Text previewPageTemplate() { return Text(resources::shopPageGbk()); }

Text composePreviewPage(const Text& moduleText)
{
    return multiReplace(previewPageTemplate(), {{kPreviewMarker, moduleText}});
}

}  // namespace zova
