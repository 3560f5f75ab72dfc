/*
 * Fetches a forum page, parses it into a local template set and publishes that for the whole
 * program; a page lacking any of the four parts yields a reason instead.
 */
#include "generator/template_download.h"

#include "generator/forum_page.h"
#include "http/http_request.h"
#include "text/charset.h"

#include <memory>

namespace zova {

const char* const kTemplatePagePath = "forum.php?mod=viewthread&tid=4";

bool templateSetFromDownload(std::string_view utf8Page, TemplateSet& set)
{
    TemplateSet parsed = templateSetFromForumPage(utf8ToLocal(utf8Page));
    if (!parsed.hasFourParts()) return false;
    // Assigned only after the check, so a rejected page leaves the caller's set as it was.
    set = std::move(parsed);
    return true;
}

TemplateFetch fetchTemplateSet(const Text& serverBase, const std::atomic<bool>* cancel)
{
    const Text address = serverBase + kTemplatePagePath;
    HttpOptions options;
    options.cancel = cancel;
    const std::string body = HttpRequest(address, options);
    TemplateSet set;
    if (!templateSetFromDownload(body, set)) {
        std::string why = describeExchange(address, options, body.size());
        // An empty failure means the transfer itself worked, leaving the page to blame.
        if (options.failure.empty()) why += ": the page does not yield four non-empty template parts";
        return {false, std::move(why)};
    }
    publishTemplateSet(std::make_shared<const TemplateSet>(std::move(set)));
    return {true, {}};
}

}  // namespace zova
