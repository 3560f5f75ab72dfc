#include "http/cookies.h"

namespace zova {

namespace {

const Text kDeletedMarker = "=deleted";

// Items of a cookie text split at ";". Empty items (two separators side by side, or a
// separator at the end) carry no cookie and are left out.
std::vector<Text> cookieItems(const Text& text) {
    std::vector<Text> items;
    for (Text& item : splitText(text, ";")) {
        if (!item.empty()) items.push_back(std::move(item));
    }
    return items;
}

bool isDeleted(const Text& item) {
    return item.length() >= kDeletedMarker.length() && rightPart(item, kDeletedMarker.length()) == kDeletedMarker;
}

}  // namespace

void mergeCookies(Text& cookies, Text& received) {
    // Both texts lose every space, and the caller sees that in both.
    cookies = replaceText(cookies, " ", "");
    received = replaceText(received, " ", "");

    std::vector<Text> merged = cookieItems(received);
    // The server's cookies come first, in its order; then the old cookies it did not
    // mention, in their old order.
    for (const Text& old : cookieItems(cookies)) {
        if (!hasCookieNamed(merged, cookieName(old))) merged.push_back(old);
    }

    Text result;
    for (const Text& item : merged) {
        if (isDeleted(item)) continue;
        if (!result.empty()) result += "; ";
        result += item;
    }
    cookies = removeDuplicateItems(result, "; ");
}

Text cookieName(const Text& item) {
    const int equals = findText(item, "=");
    return trimSpaces(equals == -1 ? item : leftPart(item, equals - 1));
}

bool hasCookieNamed(const std::vector<Text>& items, const Text& name) {
    for (const Text& item : items) {
        if (cookieName(item) == name) return true;
    }
    return false;
}

Text removeDuplicateItems(const Text& text, const Text& separator) {
    std::vector<Text> kept;
    for (Text& item : splitText(text, separator)) {
        if (indexOfText(kept, item) == -1) kept.push_back(std::move(item));
    }
    Text result;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += separator;
        result += kept[i];
    }
    return result;
}

int indexOfText(const std::vector<Text>& list, const Text& text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<int>(i) + 1;
    }
    return -1;
}

}  // namespace zova
