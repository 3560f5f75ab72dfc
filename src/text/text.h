// Texts of the program: byte strings in the GBK code page (936).
//
// A Text never contains a NUL byte: building one from bytes cuts at the first NUL.
// Positions and lengths count bytes, the first byte is position 1, and a Chinese
// character is two bytes long. A default-constructed (absent) text is the empty text.
//
// Every search in a Text matches only at character boundaries: a GBK lead byte
// (0x81..0xFE) and the byte after it form one character, so a search for "|" never
// matches the second byte of 亅 (0x81 0x7C). Case folding, where asked for, applies to
// the single-byte Latin letters A-Z and a-z only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zova {

class Text {
public:
    Text() = default;
    Text(const char* s);             // NOLINT: implicit on purpose, like a literal
    Text(std::string_view bytes);    // NOLINT: cut at the first NUL
    Text(const std::string& bytes);  // NOLINT: cut at the first NUL
    Text(std::string&& bytes);       // NOLINT: cut at the first NUL

    const std::string& bytes() const { return bytes_; }
    std::string_view view() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    int length() const { return static_cast<int>(bytes_.size()); }
    bool empty() const { return bytes_.empty(); }

    friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }
    friend Text operator+(const Text& a, const Text& b);
    Text& operator+=(const Text& other);

private:
    std::string bytes_;
};

// Concatenation of any number of texts, in order.
Text concat(std::initializer_list<Text> parts);

// 1-based byte slices; out-of-range parts are clipped, never an error.
Text leftPart(const Text& text, int count);
Text rightPart(const Text& text, int count);
Text midPart(const Text& text, int start, int count);

// First occurrence of `what` at or after byte position `start` (1-based); -1 when absent
// or when `what` is empty.
int findText(const Text& text, const Text& what, int start = 1, bool ignoreCase = false);
// Last occurrence of `what` that begins at or before `start` (default, or any start below 1:
// anywhere); occurrences may overlap. -1 when absent or when `what` is empty.
int findTextFromEnd(const Text& text, const Text& what, int start = -1, bool ignoreCase = false);

// Replaces non-overlapping occurrences of `from`, scanning left to right from `start`
// (1-based, 0 means 1), continuing after each inserted replacement. `count` limits the
// number of replacements (absent: all; zero or less: none). With caseSensitive false, Latin letters match
// regardless of case. An empty `from` changes nothing.
Text replaceText(const Text& text, const Text& from, const Text& to, int start = 1,
                 std::optional<int> count = std::nullopt, bool caseSensitive = false);

struct ReplacePair {
    Text from;
    Text to;
};

// Applies up to five pairs one after another, each to the result of the previous one, with
// replaceText; `count` limits each pair, `start` 0 means 1, pairs beyond the fifth are ignored.
// Linear in the length of the text for each pair.
Text multiReplace(const Text& text, std::initializer_list<ReplacePair> pairs, std::optional<int> count = std::nullopt,
                  int start = 0, bool caseSensitive = false);
Text multiReplace(const Text& text, const std::vector<ReplacePair>& pairs, std::optional<int> count = std::nullopt,
                  int start = 0, bool caseSensitive = false);

// Splits at every occurrence of `separator` (at character boundaries). `maxParts` > 0
// keeps at most that many parts and drops the rest. An empty text gives no parts; an empty
// separator gives the whole text as one part. Empty parts between separators are kept.
std::vector<Text> splitText(const Text& text, const Text& separator, int maxParts = -1);

// The part of `text` between the first `left` found at or after `start` and the next
// `right` after it; empty when either is missing. "#引号" in a marker stands for a quote.
Text textBetween(const Text& text, const Text& left, const Text& right, int start = 1, bool ignoreCase = false);

// Lowers the single-byte letters A-Z; double-byte characters are left alone.
Text toLowerLatin(const Text& text);
// Removes blanks (space, tab, CR, LF) and full-width spaces (0xA1 0xA1) at both ends.
Text trimSpaces(const Text& text);
// `times` copies of the text; none when `times` is zero or less.
Text repeatText(const Text& text, int times);

// Lenient integer value of a typed text, never fails: leading blanks are skipped, an
// optional sign is taken, then the leading decimal digits; anything after them is
// ignored. No digits give 0. The value is clamped to the 32-bit signed range.
// Blanks are space, tab, CR and LF; "  -12px" gives -12, "1e3" gives 1, "+" gives 0,
// "99999999999" gives 2147483647.
int integerValue(const Text& text);

// Truncation toward zero of a computed number (2.9 -> 2, -0.5 -> 0, -2.9 -> -2); clamped to
// the 32-bit range, NaN gives 0.
int truncateToInt(double value);

}  // namespace zova
