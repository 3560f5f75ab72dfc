/*
 * Builds two HTML pages as UTF-8 strings and refuses input that would not fit their format. For
 * the template page each source is screened, escaped and joined to the others with "|"; the
 * finished page is then parsed again and compared with the sources. The version page is assembled
 * from checked strings without such a read-back. Failures are reported by a false return and a
 * reason in the error argument, and the page argument is meaningful only after a true return.
 */
#include "forum_pages.h"

#include "generator/forum_page.h"
#include "text/charset.h"

#include <algorithm>
#include <cctype>

namespace zova::forum {

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be visible in this file only.
const char* const kTemplatePageFile = "forum-tid-4.html";
const char* const kVersionPageFile = "forum-tid-5.html";

namespace {

const char* const kColonStandIn = "冒";
// Indexed in parallel with TemplateSources, so the order must stay the same.
const char* const kPartNames[4] = {"card page", "slide", "thumbnail page", "thumbnail"};

std::string lowerAscii(std::string s)
{
    // std::tolower is undefined for negative values, which UTF-8 bytes can be as plain char, hence
    // the unsigned parameter.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Text that the download would consume or change.
std::string forbiddenTextIn(const std::string& utf8)
{
    if (utf8.find('\0') != std::string::npos) return "a zero byte";
    if (utf8.find('|') != std::string::npos) return "\"|\"";
    if (utf8.find(kColonStandIn) != std::string::npos) return "\"冒\"";
    const std::string lower = lowerAscii(utf8);
    // escapeTemplate leaves "&" alone, so a literal "&lt;" in a source could not be told from an
    // escaped "<".
    for (const char* entity : {"&lt;", "&gt;", "&quot;", "&nbsp;", "<br />", "<li>"}) {
        if (lower.find(entity) != std::string::npos) return std::string("\"") + entity + "\"";
    }
    return {};
}

std::string pageHead(const std::string& title)
{
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\" />\n<title>" + title +
           "</title>\n</head>\n<body>\n<div id=\"postlist\">\n";
}

const char* const kPageTail = "</div>\n</body>\n</html>\n";

}  // namespace

std::string escapeTemplate(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case ':': out += kColonStandIn; break;
        case '\r':
            // A CR LF pair is consumed as one break: "a\r\nb" becomes "a<br />\r\nb". Without the
            // extra step the LF would add a second tag. A lone CR passes through unchanged.
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') {
                out += "<br />\r\n";
                ++i;
            } else {
                out += c;
            }
            break;
        case '\n': out += "<br />\n"; break;
        default: out += c;
        }
    }
    return out;
}

bool renderTemplatePage(const TemplateSources& templates, std::string& page, std::string& error)
{
    std::string body;
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const std::string& source = templates[i];
        const std::string name = kPartNames[i];
        if (source.empty()) {
            error = "the " + name + " template is empty";
            return false;
        }
        const std::string forbidden = forbiddenTextIn(source);
        if (!forbidden.empty()) {
            error = "the " + name + " template holds " + forbidden + ", which the download does not keep";
            return false;
        }
        // The separator goes between parts only, so four templates give three bars; this is why a
        // source may not hold one.
        if (i > 0) body += '|';
        body += escapeTemplate(source);
    }

    page = pageHead("zovazedador templates") + "<div class=\"pct\">" + kTemplateBodyStart + body + kTemplateBodyEnd +
           "</div>\n" + kPageTail;

    // Read the page back the way the program does: the result must be the sources.
    const TemplateSet set = templateSetFromForumPage(utf8ToLocal(page));
    // Listed in the order of TemplateSources, since the loop pairs them by index.
    const Text* const parts[4] = {&set.cardPageTemplate, &set.slideFragment, &set.thumbPageTemplate,
                                  &set.thumbFragment};
    for (std::size_t i = 0; i < templates.size(); ++i) {
        const Text expected = utf8ToLocal(templates[i]);
        // The second comparison is needed because a character lost in the conversion is lost on
        // both sides of the first one, which would still match.
        if (!(*parts[i] == expected) || localToUtf8(expected) != templates[i]) {
            error = "the " + std::string(kPartNames[i]) +
                    " template does not come back unchanged (characters outside GBK?)";
            return false;
        }
    }
    return true;
}

bool renderVersionPage(const std::string& version, const std::string& link, std::string& page, std::string& error)
{
    // The version stands unescaped between "zovazedador" and "发布" in the title, so either word
    // inside it would blur where it begins or ends.
    if (version.empty() || version.find("发布") != std::string::npos ||
        version.find("zovazedador") != std::string::npos || version.find('<') != std::string::npos) {
        error = "the version must be non-empty and hold neither \"发布\", \"zovazedador\" nor \"<\"";
        return false;
    }
    if (link.find_first_of("\"<>") != std::string::npos) {
        error = "the link must not hold a double quote, \"<\" or \">\"";
        return false;
    }
    const std::string title = "zovazedador" + version + "发布";
    page = pageHead(title) + "<h1>" + title + "</h1>\n" + "<table cellspacing=\"0\" cellpadding=\"0\"><tr>" +
           "<td class=\"t_f\" id=\"postmessage_1\">" + "新版本下载：<a href=\"" + link + "\" target=\"_blank\">" +
           link + "</a></td></tr></table>\n" + kPageTail;
    return true;
}

}  // namespace zova::forum
