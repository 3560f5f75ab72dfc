#include "text/text.h"

#include "platform/byte_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zova {

namespace {

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

std::string_view cutAtNul(std::string_view bytes)
{
    const size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

// Walks the character boundaries of a GBK text from left to right. Positions asked for
// must not decrease, so a whole scan costs one pass over the text.
class BoundaryCursor {
public:
    explicit BoundaryCursor(std::string_view text) : text_(text) {}

    // The first character boundary at or after `pos` (0-based); the text length at most.
    size_t atOrAfter(size_t pos)
    {
        const size_t n = text_.size();
        while (pos_ < pos && pos_ < n) {
            pos_ += (isLeadByte(static_cast<unsigned char>(text_[pos_])) && pos_ + 1 < n) ? 2 : 1;
        }
        return std::max(pos_, std::min(pos, n));
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Lowers the single-byte Latin letters; both bytes of a double-byte character stay as they are.
std::string foldLatin(std::string_view s)
{
    std::string out(s);
    const size_t n = out.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (isLeadByte(c) && i + 1 < n) {
            i += 2;
            continue;
        }
        if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
        ++i;
    }
    return out;
}

// True when the last byte of `s` is a lead byte that starts a character of its own, so that a
// match of `s` would end in the middle of the character that follows it in the text.
bool endsWithDanglingLead(std::string_view s)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        if (isLeadByte(static_cast<unsigned char>(s[i]))) {
            if (i + 1 == n) return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

bool hasLatinLetter(std::string_view s)
{
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (isLeadByte(c) && i + 1 < n) {
            i += 2;
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
        ++i;
    }
    return false;
}

std::vector<size_t> failureTable(std::string_view pat)
{
    std::vector<size_t> fail(pat.size(), 0);
    size_t k = 0;
    for (size_t i = 1; i < pat.size(); ++i) {
        while (k > 0 && pat[i] != pat[k])
            k = fail[k - 1];
        if (pat[i] == pat[k]) ++k;
        fail[i] = k;
    }
    return fail;
}

// Finds the occurrences of a search text that begin and end at character boundaries.
// Searches move only forward. The fast path is the C library's byte search; a candidate that begins inside a
// double-byte character is rejected and costs one comparison of the search text. Should
// rejections add up to more work than the text is long (a search text built to sit on the
// second bytes of characters), the finder switches to a KMP scan, which keeps every search
// over the text linear whatever the search text is.
class Finder {
public:
    Finder(std::string_view text, std::string_view what, bool ignoreCase)
        : cursor_(text), dangling_(endsWithDanglingLead(what))
    {
        // Folding only matters when the search text has a single-byte letter of its own.
        if (ignoreCase && hasLatinLetter(what)) {
            foldedText_ = foldLatin(text);
            foldedWhat_ = foldLatin(what);
            hay_ = foldedText_;
            pat_ = foldedWhat_;
        } else {
            hay_ = text;
            pat_ = what;
        }
        budget_ = hay_.size() + 4096;
    }

    static constexpr size_t npos = std::string_view::npos;

    // The first occurrence at or after `from` (0-based), or npos.
    size_t next(size_t from)
    {
        const size_t n = hay_.size();
        const size_t m = pat_.size();
        if (m == 0) return npos;
        size_t p = cursor_.atOrAfter(from);
        while (p + m <= n) {
            const size_t c = kmp_ ? kmpFind(p) : memFind(p);
            if (c == npos) return npos;
            const size_t b = cursor_.atOrAfter(c);
            if (b == c && (!dangling_ || c + m == n)) return c;
            if (!kmp_) {
                const size_t cost = m + 64;
                if (cost >= budget_) {
                    kmp_ = true;
                    fail_ = failureTable(pat_);
                } else {
                    budget_ -= cost;
                }
            }
            p = b > c ? b : c + 1;
        }
        return npos;
    }

private:
    size_t memFind(size_t p) const
    {
        const char* hit = platform::findBytes(hay_.data() + p, hay_.size() - p, pat_.data(), pat_.size());
        return hit ? static_cast<size_t>(hit - hay_.data()) : npos;
    }

    size_t kmpFind(size_t p) const
    {
        const size_t m = pat_.size();
        size_t q = 0;
        for (size_t i = p; i < hay_.size(); ++i) {
            while (q > 0 && hay_[i] != pat_[q])
                q = fail_[q - 1];
            if (hay_[i] == pat_[q]) ++q;
            if (q == m) return i + 1 - m;
        }
        return npos;
    }

    BoundaryCursor cursor_;
    bool dangling_;
    std::string foldedText_;
    std::string foldedWhat_;
    std::string_view hay_;
    std::string_view pat_;
    size_t budget_ = 0;
    bool kmp_ = false;
    std::vector<size_t> fail_;
};

size_t startOffset(int start)  // 1-based position (0 or less: 1) to a 0-based offset
{
    return start <= 1 ? 0 : static_cast<size_t>(start) - 1;
}

}  // namespace

Text::Text(const char* s) : bytes_(s ? s : "") {}
Text::Text(std::string_view bytes) : bytes_(cutAtNul(bytes)) {}
Text::Text(const std::string& bytes) : bytes_(cutAtNul(bytes)) {}
Text::Text(std::string&& bytes) : bytes_(std::move(bytes))
{
    const size_t nul = bytes_.find('\0');
    if (nul != std::string::npos) bytes_.resize(nul);
}

Text operator+(const Text& a, const Text& b)
{
    std::string out;
    out.reserve(a.bytes_.size() + b.bytes_.size());
    out += a.bytes_;
    out += b.bytes_;
    return Text(std::move(out));
}

Text& Text::operator+=(const Text& other)
{
    bytes_ += other.bytes_;
    return *this;
}

Text concat(std::initializer_list<Text> parts)
{
    size_t total = 0;
    for (const Text& p : parts)
        total += p.bytes().size();
    std::string out;
    out.reserve(total);
    for (const Text& p : parts)
        out += p.bytes();
    return Text(std::move(out));
}

Text leftPart(const Text& text, int count)
{
    if (count <= 0) return {};
    return Text(text.view().substr(0, static_cast<size_t>(count)));
}

Text rightPart(const Text& text, int count)
{
    if (count <= 0) return {};
    const size_t n = text.bytes().size();
    const size_t c = std::min(n, static_cast<size_t>(count));
    return Text(text.view().substr(n - c));
}

Text midPart(const Text& text, int start, int count)
{
    if (count <= 0) return {};
    // A start before the first byte eats into the count, as if the text began earlier.
    long long first = start;
    long long last = first + count;  // one past the end, 1-based
    first = std::max(first, 1LL);
    const long long n = text.length();
    last = std::min(last, n + 1);
    if (first >= last) return {};
    return Text(text.view().substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first)));
}

int findText(const Text& text, const Text& what, int start, bool ignoreCase)
{
    if (what.empty()) return -1;
    const size_t from = startOffset(start);
    if (from >= text.bytes().size()) return -1;
    Finder finder(text.view(), what.view(), ignoreCase);
    const size_t at = finder.next(from);
    return at == Finder::npos ? -1 : static_cast<int>(at) + 1;
}

int findTextFromEnd(const Text& text, const Text& what, int start, bool ignoreCase)
{
    if (what.empty()) return -1;
    const std::string_view whole = text.view();
    const size_t m = what.bytes().size();
    if (m > whole.size()) return -1;
    size_t limit = whole.size() - m;  // last possible 0-based beginning
    if (start >= 1) limit = std::min(limit, static_cast<size_t>(start) - 1);

    // One forward KMP pass over the part of the text that a match may cover; overlapping
    // occurrences count, and the last one at a character boundary wins.
    const std::string foldedText = ignoreCase ? foldLatin(whole.substr(0, limit + m)) : std::string();
    const std::string foldedWhat = ignoreCase ? foldLatin(what.view()) : std::string();
    const std::string_view hay = ignoreCase ? std::string_view(foldedText) : whole.substr(0, limit + m);
    const std::string_view pat = ignoreCase ? std::string_view(foldedWhat) : what.view();
    const bool dangling = endsWithDanglingLead(pat);
    const std::vector<size_t> fail = failureTable(pat);

    BoundaryCursor cursor(whole);
    long long found = -1;
    size_t q = 0;
    for (size_t i = 0; i < hay.size(); ++i) {
        while (q > 0 && hay[i] != pat[q])
            q = fail[q - 1];
        if (hay[i] == pat[q]) ++q;
        if (q == m) {
            const size_t c = i + 1 - m;
            if (cursor.atOrAfter(c) == c && (!dangling || c + m == whole.size())) {
                found = static_cast<long long>(c);
            }
            q = fail[q - 1];
        }
    }
    return found < 0 ? -1 : static_cast<int>(found) + 1;
}

Text replaceText(const Text& text, const Text& from, const Text& to, int start, std::optional<int> count,
                 bool caseSensitive)
{
    const std::string_view src = text.view();
    if (from.empty() || (count && *count <= 0)) return text;
    const size_t first = startOffset(start);
    if (first >= src.size()) return text;

    Finder finder(src, from.view(), !caseSensitive);
    const size_t m = from.bytes().size();
    long long left = count ? *count : -1;
    std::string out;
    size_t copied = 0;
    size_t pos = first;
    while (left != 0) {
        const size_t at = finder.next(pos);
        if (at == Finder::npos) break;
        if (out.empty()) out.reserve(src.size());
        out.append(src.data() + copied, at - copied);
        out += to.bytes();
        copied = at + m;
        pos = copied;
        if (left > 0) --left;
    }
    if (copied == 0 && out.empty()) return text;
    out.append(src.data() + copied, src.size() - copied);
    return Text(std::move(out));
}

Text multiReplace(const Text& text, std::initializer_list<ReplacePair> pairs, std::optional<int> count, int start,
                  bool caseSensitive)
{
    return multiReplace(text, std::vector<ReplacePair>(pairs), count, start, caseSensitive);
}

Text multiReplace(const Text& text, const std::vector<ReplacePair>& pairs, std::optional<int> count, int start,
                  bool caseSensitive)
{
    if (start == 0) start = 1;
    Text working = text;
    const size_t used = std::min<size_t>(pairs.size(), 5);
    for (size_t k = 0; k < used; ++k) {
        working = replaceText(working, pairs[k].from, pairs[k].to, start, count, caseSensitive);
    }
    return working;
}

std::vector<Text> splitText(const Text& text, const Text& separator, int maxParts)
{
    std::vector<Text> parts;
    const std::string_view src = text.view();
    if (src.empty() || maxParts == 0) return parts;
    const size_t limit = maxParts > 0 ? static_cast<size_t>(maxParts) : SIZE_MAX;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    Finder finder(src, separator.view(), false);
    const size_t m = separator.bytes().size();
    size_t begin = 0;
    while (parts.size() < limit) {
        const size_t at = finder.next(begin);
        if (at == Finder::npos) {
            parts.emplace_back(src.substr(begin));
            break;
        }
        parts.emplace_back(src.substr(begin, at - begin));
        begin = at + m;
    }
    return parts;
}

Text textBetween(const Text& text, const Text& left, const Text& right, int start, bool ignoreCase)
{
    // "#引号" (GBK bytes) stands for a double quote in either marker.
    static const Text quoteWord("#\xD2\xFD\xBA\xC5");
    const Text l = replaceText(left, quoteWord, "\"", 1, std::nullopt, true);
    const Text r = replaceText(right, quoteWord, "\"", 1, std::nullopt, true);
    const int at = findText(text, l, start, ignoreCase);
    if (at < 0) return {};
    const int from = at + l.length();
    const int end = findText(text, r, from, ignoreCase);
    if (end < 0) return {};
    return midPart(text, from, end - from);
}

Text toLowerLatin(const Text& text) { return Text(foldLatin(text.view())); }

Text trimSpaces(const Text& text)
{
    // Half-width blanks and the full-width space (0xA1 0xA1) count as spaces.
    const std::string_view s = text.view();
    const size_t n = s.size();
    size_t begin = n;
    size_t end = 0;
    for (size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t width = (isLeadByte(c) && i + 1 < n) ? 2 : 1;
        const bool blank = width == 1 ? (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                                      : (c == 0xA1 && static_cast<unsigned char>(s[i + 1]) == 0xA1);
        if (!blank) {
            if (begin == n) begin = i;
            end = i + width;
        }
        i += width;
    }
    if (begin == n) return {};
    return Text(s.substr(begin, end - begin));
}

Text repeatText(const Text& text, int times)
{
    if (times <= 0 || text.empty()) return {};
    std::string out;
    out.reserve(text.bytes().size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        out += text.bytes();
    return Text(std::move(out));
}

int integerValue(const Text& text)
{
    const std::string_view s = text.view();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long value = 0;
    const long long cap = static_cast<long long>(INT_MAX) + 1;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = std::min(value * 10 + (s[i] - '0'), cap);
    }
    if (negative) return static_cast<int>(-value);  // -2147483648 at most
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

int truncateToInt(double value)
{
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

}  // namespace zova
