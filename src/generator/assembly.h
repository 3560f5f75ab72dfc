// Module assembly: settings + template set + generation time -> module text.
#pragma once

#include "generator/carousel_settings.h"
#include "generator/template_set.h"
#include "text/datetime.h"

namespace zova {

// Pure: no window, file, network or clipboard access; never fails.
Text assembleModuleText(const CarouselSettings& settings, const TemplateSet& templates,
                        const DateTime& generationTime);

// A derived value written in plain decimal notation: 960, -12, 882.5, -0.5.
Text decimalText(double value);

}  // namespace zova
