// Rendering the two forum pages that the program reads from its server: the template
// page (the four templates in one post body) and the version notice page.
//
// Pages are UTF-8. The template escaping is the exact inverse of what the program undoes
// after download, so a rendered page gives back the source templates unchanged.
#pragma once

#include <array>
#include <string>

namespace zova::forum {

// The four templates in the order of the set (card page, slide, thumbnail page,
// thumbnail), as UTF-8.
using TemplateSources = std::array<std::string, 4>;

// Escapes one template for the post body: "<" "&lt;", ">" "&gt;", '"' "&quot;",
// ":" "冒", and "<br />" before every line break (LF, or CR LF).
std::string escapeTemplate(const std::string& utf8);

// The template page. Fails (returns false, with a reason in `error`) when a template
// would not survive the download unchanged: it holds "|" or "冒", text that the download
// decodes ("&lt;", "&gt;", "&quot;", "&nbsp;", "<br />", "<li>", in any letter case),
// a zero byte, a character outside GBK, or is empty.
bool renderTemplatePage(const TemplateSources& templates, std::string& page, std::string& error);

// The version notice page for `version`, whose first post links to `link`. Fails when
// the version is empty or holds "发布" or "zovazedador", or when the link holds a double
// quote, "<" or ">".
bool renderVersionPage(const std::string& version, const std::string& link, std::string& page, std::string& error);

// File names of the rendered pages (also the names the README's nginx setup serves).
extern const char* const kTemplatePageFile;  // forum-tid-4.html
extern const char* const kVersionPageFile;   // forum-tid-5.html

}  // namespace zova::forum
