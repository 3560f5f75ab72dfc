#include "generator/forum_page.h"

#include <vector>

namespace zova {

const char* const kTemplateBodyStart =
    "<table cellspacing=\"0\" cellpadding=\"0\"><tr><td class=\"t_f\" id=\"postmessage_4\">";
const char* const kTemplateBodyEnd = "</td></tr></table>";

namespace {

// The forum writes every colon of the post as this character (GBK bytes of 冒).
const char* const kColonStandIn = "\xc3\xb0";

// The post body, unescaped and split at "|" into at most four pieces.
std::vector<Text> forumPageParts(const Text& gbkPage)
{
    // Markers are matched exactly (case-sensitive); a missing one gives an empty body.
    Text body = textBetween(gbkPage, kTemplateBodyStart, kTemplateBodyEnd, 1, false);
    // Undo the forum's escaping, in this order, ignoring the case of Latin letters.
    body = multiReplace(body, {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"<br />", ""}});
    body = multiReplace(body, {{"<li>", ""}, {kColonStandIn, ":"}});
    return splitText(body, "|", 4);
}

}  // namespace

TemplateSet templateSetFromForumPage(const Text& gbkPage)
{
    const std::vector<Text> parts = forumPageParts(gbkPage);
    TemplateSet set;
    Text* const slots[] = {&set.cardPageTemplate, &set.slideFragment, &set.thumbPageTemplate, &set.thumbFragment};
    for (std::size_t i = 0; i < parts.size() && i < 4; ++i) {
        *slots[i] = parts[i];
    }
    return set;
}

int forumPagePartCount(const Text& gbkPage) { return static_cast<int>(forumPageParts(gbkPage).size()); }

}  // namespace zova
