// Reading the template set out of a forum page (the format the template server uses).
#pragma once

#include "generator/template_set.h"

namespace zova {

extern const char* const
    kTemplateBodyStart;  // <table cellspacing="0" cellpadding="0"><tr><td class="t_f" id="postmessage_4">
extern const char* const kTemplateBodyEnd;  // </td></tr></table>

// Cuts the post body out of a page already converted to GBK, undoes the forum's
// escaping and splits it at "|" into at most four parts (missing parts stay empty).
TemplateSet templateSetFromForumPage(const Text& gbkPage);

// Number of parts the page yields (0 to 4), for deciding whether to publish it.
int forumPagePartCount(const Text& gbkPage);

}  // namespace zova
