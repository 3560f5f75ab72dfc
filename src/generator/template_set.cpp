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

// Stands in the slot for the bundled templates until they are first read.
const std::shared_ptr<const TemplateSet>& bundledNotConverted()
{
    static const std::shared_ptr<const TemplateSet> placeholder = std::make_shared<const TemplateSet>();
    return placeholder;
}

}  // namespace

std::shared_ptr<const TemplateSet> currentTemplateSet()
{
    std::shared_ptr<const TemplateSet> set = currentSlot().load();
    if (set != bundledNotConverted()) return set;
    auto bundled = std::make_shared<const TemplateSet>(bundledTemplateSet());
    // Only the placeholder is replaced; a set published meanwhile stays (and `set` is then
    // that set).
    if (currentSlot().compare_exchange_strong(set, bundled)) return bundled;
    return set;
}

void publishTemplateSet(std::shared_ptr<const TemplateSet> set)
{
    if (!set) {
        set = std::make_shared<const TemplateSet>();  // readers are promised a set, never null
    }
    currentSlot().store(std::move(set));
}

void publishBundledTemplateSet() { currentSlot().store(bundledNotConverted()); }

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
