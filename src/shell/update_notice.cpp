/*
 * Fetches the version page, converts it to the local charset and cuts a link and a version text
 * out of it. The link is stored in the shared UpdateLink, and the callback is called when the
 * version text calls for a question. The returned string is empty on success and otherwise
 * describes what went wrong.
 */
#include "shell/update_notice.h"

#include "http/http_request.h"
#include "text/charset.h"

namespace zova {

const char* const kVersionPagePath = "forum.php?mod=viewthread&tid=5";
// 发现新版本是否需要前往更新！
const char* const kUpdateQuestion =
    "\xB7\xA2\xCF\xD6\xD0\xC2\xB0\xE6\xB1\xBE\xCA\xC7\xB7\xF1\xD0\xE8\xD2\xAA\xC7\xB0\xCD\xF9\xB8\xFC\xD0\xC2\xA3\xA1";

namespace {

const char* const kPostStart = "<td class=\"t_f\" id=\"postmessage_1\">";
const char* const kPostEnd = "</td>";
const char* const kNameMarker = "zovazedador";
const char* const kPublished = "\xB7\xA2\xB2\xBC";  // 发布

}  // namespace

VersionNotice parseVersionPage(const Text& gbkPage)
{
    VersionNotice notice;
    const Text post = textBetween(gbkPage, kPostStart, kPostEnd);
    // The link is sought inside the post only, the version in the whole page.
    notice.link = textBetween(post, "href=\"", "\"");
    notice.version = textBetween(gbkPage, kNameMarker, kPublished);
    // Versions are not ordered: a text that does not contain kOwnVersion leads to the question, an
    // empty one does not.
    notice.shouldAsk = !notice.version.empty() && findText(notice.version, kOwnVersion) == -1;
    return notice;
}

bool isOpenableLink(const Text& link)
{
    const Text lower = toLowerLatin(link);
    for (const Text& scheme : {Text("http://"), Text("https://")}) {
        if (lower.length() > scheme.length() && leftPart(lower, scheme.length()) == scheme) return true;
    }
    return false;
}

Text linkToOpen(const Text& link)
{
    // None of these bytes can be the second byte of a GBK character, so they are
    // replaced byte by byte.
    Text cleaned = trimSpaces(link);
    for (const char* dropped : {"\t", "\r", "\n"})
        cleaned = replaceText(cleaned, dropped, "");
    cleaned = replaceText(cleaned, " ", "%20");
    return isOpenableLink(cleaned) ? cleaned : Text();
}

Text UpdateLink::get() const
{
    // The copy is made under the lock, as a worker may be writing the link.
    std::lock_guard lock(mutex_);
    return link_;
}

void UpdateLink::set(const Text& link)
{
    std::lock_guard lock(mutex_);
    link_ = link;
}

std::string runUpdateNotice(const Text& serverBase, UpdateLink& kept, const std::function<void(const Text& link)>& ask,
                            const std::atomic<bool>* cancel)
{
    const Text address = serverBase + kVersionPagePath;
    HttpOptions options;
    options.cancel = cancel;
    const std::string body = HttpRequest(address, options);
    const VersionNotice notice = parseVersionPage(utf8ToLocal(body));
    // Stored before the question is asked, so that whoever handles it already finds this link.
    kept.set(notice.link);
    if (notice.shouldAsk && ask) ask(notice.link);
    if (!options.failure.empty()) return describeExchange(address, options, body.size());
    if (notice.version.empty()) return describeExchange(address, options, body.size()) + ": the page names no version";
    return {};
}

}  // namespace zova
