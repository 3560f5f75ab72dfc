// The template set: the four template texts that module assembly fills.
//
// There is one program-wide current set. It starts as four empty texts and is only ever
// replaced as a whole, so a command sees either the old set or the complete new one.
#pragma once

#include "text/text.h"

#include <memory>

namespace zova {

struct TemplateSet {
    Text cardPageTemplate;
    Text slideFragment;
    Text thumbPageTemplate;
    Text thumbFragment;

    bool hasFourParts() const
    {
        return !cardPageTemplate.empty() && !slideFragment.empty() && !thumbPageTemplate.empty() &&
               !thumbFragment.empty();
    }
    bool isEmpty() const
    {
        return cardPageTemplate.empty() && slideFragment.empty() && thumbPageTemplate.empty() && thumbFragment.empty();
    }
    friend bool operator==(const TemplateSet&, const TemplateSet&) = default;
};

// The set current at this moment; never null.
std::shared_ptr<const TemplateSet> currentTemplateSet();
// Replaces the current set as a whole.
void publishTemplateSet(std::shared_ptr<const TemplateSet> set);
// Makes the bundled templates (below) the current set, as publishTemplateSet would, but
// converts them only when the current set is first read: a set published before that read
// (a download) replaces them unconverted.
void publishBundledTemplateSet();

// The four templates bundled with the program (resources/templates), converted to GBK.
TemplateSet bundledTemplateSet();

}  // namespace zova
