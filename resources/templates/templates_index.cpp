/*
 * Exposes four embedded byte arrays as string views, each accessor passing its array and stored
 * size through one helper. Nothing is copied, and the length does not depend on a terminating
 * zero.
 */
#include "templates/templates_index.h"

extern const unsigned char template_card_page[];
extern const unsigned long template_card_page_size;
extern const unsigned char template_slide[];
extern const unsigned long template_slide_size;
extern const unsigned char template_thumb_page[];
extern const unsigned long template_thumb_page_size;
extern const unsigned char template_thumb[];
extern const unsigned long template_thumb_size;

namespace zova::resources {
namespace {
std::string_view view(const unsigned char* data, unsigned long size)
{
    return {reinterpret_cast<const char*>(data), size};
}
}  // namespace

// Array and size must belong to the same template: a mixed-up pair would still compile, but cut
// the text short or read past its end.
std::string_view cardPageTemplateUtf8() { return view(template_card_page, template_card_page_size); }
std::string_view slideFragmentUtf8() { return view(template_slide, template_slide_size); }
std::string_view thumbPageTemplateUtf8() { return view(template_thumb_page, template_thumb_page_size); }
std::string_view thumbFragmentUtf8() { return view(template_thumb, template_thumb_size); }

}  // namespace zova::resources
