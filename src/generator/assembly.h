// Module assembly: settings + template set + generation time -> module text.
#pragma once

#include "generator/carousel_settings.h"
#include "generator/template_set.h"
#include "text/datetime.h"

namespace zova {

// Pure: no window, file, network or clipboard access; never fails.
Text assembleModuleText(const CarouselSettings& settings, const TemplateSet& templates, const DateTime& generationTime);

// The links a group's hotspots make in the module: each a plain link over its slide, placed
// in percent of the picture (the module's width and height), so that it moves and scales
// with the picture. The part of a hotspot outside the picture is left out, and so is a
// hotspot without a link address; a hotspot without a title is named 热区 and its number.
Text hotspotLinks(const ImageGroup& group, const CarouselSettings& settings);

// Whether the set has a place for hotspots: both page templates hold the first slide's
// 热区1 and the slide fragment holds 热区. A set without (one made before there were
// hotspots) assembles modules without them.
bool templateSetHasHotspots(const TemplateSet& templates);

// A derived value written in plain decimal notation: 960, -12, 882.5, -0.5.
Text decimalText(double value);

}  // namespace zova
