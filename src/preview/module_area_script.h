// The scripts that find the module area of a shown shop page and put a module into it:
// one text for the preview window (preview_window.cpp) and the live preview in the
// system's browser (live_preview_server.cpp), which run them alike.
#pragma once

namespace zova {

// A JavaScript function expression, (stored, marker) → element or null: the module area
// of the shown page. That is the element that held the insertion marker in the stored
// page, which the browser's own parser reads; the area is the element of the same tag and
// class that comes at the same place among those in the shown page (the module inside the
// area comes after it, so whatever the module adds never moves it).
inline constexpr char kFindModuleAreaFunction[] = R"JS(function (stored, marker) {
  var parsed = new DOMParser().parseFromString(stored, 'text/html');
  var wanted = marker.toLowerCase();
  var walker = parsed.createTreeWalker(parsed.body, NodeFilter.SHOW_TEXT);
  var area = null;
  while (walker.nextNode()) {
    if (walker.currentNode.nodeValue.toLowerCase().indexOf(wanted) >= 0) { area = walker.currentNode.parentElement; break; }
  }
  if (!area) return null;
  var alike = function (doc) {
    return Array.prototype.filter.call(doc.getElementsByTagName(area.tagName),
                                       function (e) { return e.className === area.className; });
  };
  var place = alike(parsed).indexOf(area);
  var live = alike(document);
  return place >= 0 && place < live.length ? live[place] : null;
})JS";

// A JavaScript function expression, (area, text): replaces the module in the area. First
// the old module's work stops (every timeout, interval and animation frame up to a fresh
// one), then the area takes the new text, and each of its script elements is replaced by a
// new one, which the browser runs.
inline constexpr char kPutModuleFunction[] = R"JS(function (area, text) {
  var lastTimer = setTimeout(function () {}, 0);
  for (var t = 1; t <= lastTimer; ++t) { clearTimeout(t); clearInterval(t); }
  var lastFrame = requestAnimationFrame(function () {});
  for (var f = 1; f <= lastFrame; ++f) cancelAnimationFrame(f);
  area.innerHTML = text;
  var scripts = area.querySelectorAll('script');
  for (var i = 0; i < scripts.length; ++i) {
    var old = scripts[i], fresh = document.createElement('script');
    for (var a = 0; a < old.attributes.length; ++a) fresh.setAttribute(old.attributes[a].name, old.attributes[a].value);
    fresh.text = old.text;
    old.parentNode.replaceChild(fresh, old);
  }
})JS";

}  // namespace zova
