/*
 * Keeps the current template set in one atomic shared pointer, swapped whole by publishing while
 * readers load it.
 */
#include "generator/template_set.h"

#include "templates/templates_index.h"
#include "text/charset.h"

#include <atomic>
#include <utility>

namespace zova {

namespace {

std::atomic<std::shared_ptr<const TemplateSet>>& currentSlot()
{
    // Four empty texts until a set is published.
    static std::atomic<std::shared_ptr<const TemplateSet>> slot{std::make_shared<const TemplateSet>()};
    return slot;
}

}  // namespace

// The returned pointer keeps its set alive after a later publish; a second call may return another
// set.
std::shared_ptr<const TemplateSet> currentTemplateSet() { return currentSlot().load(); }

void publishTemplateSet(std::shared_ptr<const TemplateSet> set)
{
    if (!set) {
        set = std::make_shared<const TemplateSet>();  // readers are promised a set, never null
    }
    currentSlot().store(std::move(set));
}

TemplateSet bundledTemplateSet()
{
    // Filled by position in field order; all four are Text, so a swapped pair would still compile.
    return TemplateSet{
        utf8ToLocal(resources::cardPageTemplateUtf8()),
        utf8ToLocal(resources::slideFragmentUtf8()),
        utf8ToLocal(resources::thumbPageTemplateUtf8()),
        utf8ToLocal(resources::thumbFragmentUtf8()),
    };
}

}  // namespace zova
