// The template download: fetches the forum page that carries the template set and
// publishes it as the current set.
#pragma once

#include "generator/template_set.h"
#include "text/text.h"

#include <atomic>
#include <string>
#include <string_view>

namespace zova {

extern const char* const kTemplatePagePath;  // forum.php?mod=viewthread&tid=4

// Reads a downloaded page (UTF-8 bytes, taken up to the first zero byte). Returns true
// and fills `set` only when the page yields four non-empty parts.
bool templateSetFromDownload(std::string_view utf8Page, TemplateSet& set);

// What one template download came to.
struct TemplateFetch {
    bool published = false;
    std::string failure;  // why nothing was published; empty when the set was
    explicit operator bool() const { return published; }
};

// Runs on its own worker thread; touches no widget. Fetches serverBase +
// kTemplatePagePath and publishes the set it carries when the page yields four
// non-empty parts; otherwise the current set (the bundled one) stays. Setting `cancel`
// ends the fetch early.
TemplateFetch fetchTemplateSet(const Text& serverBase, const std::atomic<bool>* cancel = nullptr);

}  // namespace zova
