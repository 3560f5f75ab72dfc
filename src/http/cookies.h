// Merging received cookies into a caller's cookie text.
#pragma once

#include "text/text.h"

#include <vector>

namespace zova {

void mergeCookies(Text& cookies, Text& received);
Text cookieName(const Text& item);
bool hasCookieNamed(const std::vector<Text>& items, const Text& name);
Text removeDuplicateItems(const Text& text, const Text& separator);
int indexOfText(const std::vector<Text>& list, const Text& text);

}  // namespace zova
