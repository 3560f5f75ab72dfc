/*
 * Pins down the byte-based text routines on GBK text, where the second byte of a character can
 * equal an ASCII letter or "|". Positions count bytes from 1, and a match must begin and end
 * between characters. Hand-written cases cover searching, replacing, splitting, slicing, trimming
 * and number reading. At the end a slow, simple model of the matching rules runs beside the real
 * find and replace routines on random texts, so a change to those rules has to be made in the
 * model as well.
 */
#include "text/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace zova {
namespace {

// GBK characters whose second byte is an ASCII byte.
const std::string kJue = "\x81|";       // 亅
// The second byte is the first letter of "zovalunbo", so a plain byte search would find that word
// in 獄 followed by "ovalunbo".
const std::string kYu = "\xAAz";        // 獄
// Differs from kYu only in the case of its second byte, so folding that byte would turn one
// character into another.
const std::string kYuUpper = "\xAAZ";   // 猌, a different character
const std::string kZhong = "\xD6\xD0";  // 中
const std::string kPicture1 =
    "\xCD\xBC\xC6\xAC\xB5\xD8\xD6\xB7"
    "1";  // 图片地址1

TEST(TextTest, EqualityAndConcatenation)
{
    EXPECT_EQ(Text(), Text(""));
    EXPECT_FALSE(Text() == Text(" "));
    EXPECT_FALSE(Text("Set-Cookie") == Text("set-cookie"));
    EXPECT_EQ(concat({Text(""), Text(), Text("ab")}), Text("ab"));
    EXPECT_EQ(Text("a") + Text(kZhong) + Text(), Text("a" + kZhong));
    Text t("x");
    t += Text("yz");
    EXPECT_EQ(t.bytes(), "xyz");
}

TEST(TextTest, BuildingFromBytesCutsAtTheFirstNul)
{
    // The explicit length keeps the bytes after the zero; from the bare literal the string would
    // already end at "ab" and the test would prove nothing.
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(Text(withNul).bytes(), "ab");
    EXPECT_EQ(Text(std::string_view(withNul)).length(), 2);
    EXPECT_EQ(Text(std::string(withNul)).bytes(), "ab");
    EXPECT_EQ(Text(static_cast<const char*>(nullptr)), Text());
}

TEST(TextTest, SlicesAreClippedByteRanges)
{
    const Text t("abcdef");
    // Lengths beyond the text are clipped and a negative length gives an empty text; neither is an
    // error.
    EXPECT_EQ(leftPart(t, 2).bytes(), "ab");
    EXPECT_EQ(leftPart(t, 99).bytes(), "abcdef");
    EXPECT_EQ(leftPart(t, -1).bytes(), "");
    EXPECT_EQ(rightPart(t, 2).bytes(), "ef");
    EXPECT_EQ(rightPart(t, 99).bytes(), "abcdef");
    EXPECT_EQ(midPart(t, 2, 3).bytes(), "bcd");
    EXPECT_EQ(midPart(t, 5, 10).bytes(), "ef");
    EXPECT_EQ(midPart(t, 7, 1).bytes(), "");
    // Position 0 lies before the first byte but still uses up one of the two bytes asked for, so
    // only "a" is left.
    EXPECT_EQ(midPart(t, 0, 2).bytes(), "a");
    EXPECT_EQ(midPart(Text(kZhong + "x"), 1, 2).bytes(), kZhong);
}

// Shared by the forward and backward search tests. Both start and expected are byte positions
// counted from 1; an expected -1 means no match, and a start of -1 in the backward test means the
// whole text.
struct FindCase {
    const char* name;
    std::string text;
    std::string what;
    int start;
    bool ignoreCase;
    int expected;
};

TEST(TextTest, FindMatchesOnlyAtCharacterBoundaries)
{
    // For 亅 followed by "a|b" the bytes are 81 7C 61 7C 62: the bar at 2 belongs to 亅, so the
    // answer is 4. A start that falls inside a character moves on to the next one. A lead byte
    // matches alone only when it is the last byte of the text, since nothing is left to pair with
    // it.
    const FindCase cases[] = {
        {"plain", "abcabc", "bc", 1, false, 2},
        {"from start", "abcabc", "bc", 3, false, 5},
        {"absent", "abc", "x", 1, false, -1},
        {"empty what", "abc", "", 1, false, -1},
        {"start past end", "abc", "c", 4, false, -1},
        {"start 0 reads as 1", "abc", "a", 0, false, 1},
        {"bar inside 亅 is not a bar", kJue + "a|b", "|", 1, false, 4},
        {"only 亅's bar", kJue + kJue, "|", 1, false, -1},
        {"z inside 獄", kYu + "zovalunbo", "zovalunbo", 1, false, 3},
        {"z inside 獄, case folded", kYu + "ZOVALUNBO", "zovalunbo", 1, true, 3},
        {"獄 + ovalunbo is no zovalunbo", kYu + "ovalunbo", "zovalunbo", 1, false, -1},
        {"猌 + OVALUNBO is no zovalunbo either", kYuUpper + "OVALUNBO", "zovalunbo", 1, true, -1},
        {"whole character", "a" + kJue, kJue, 1, false, 2},
        {"start inside a character", kZhong + "z" + kYu + "z", "z", 2, false, 3},
        {"start on a second byte", kYu + "z", "z", 2, false, 3},
        {"case folded Latin", "xABCx", "abc", 1, true, 2},
        {"case kept without flag", "xABCx", "abc", 1, false, -1},
        {"second bytes never fold: 獄 vs 猌", kYuUpper + "q", kYu, 1, true, -1},
        {"lone lead byte cannot end a match inside a character", kZhong, "\xD6", 1, false, -1},
        {"lone lead byte at the very end", std::string("a\xD6"), "\xD6", 1, false, 2},
        {"the byte pair across two characters", kZhong + kZhong, "\xD0\xD6", 1, false, -1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(findText(Text(c.text), Text(c.what), c.start, c.ignoreCase), c.expected) << c.name;
    }
}

TEST(TextTest, FindFromEnd)
{
    // The start limits where a match begins, not where it ends: in "abcabc" a start of 4 gives 2,
    // while 5 gives 5 although that match runs on to byte 6. Overlapping matches count too, so
    // "aa" in "aaaa" is found at 3.
    const FindCase cases[] = {
        {"last", "abcabc", "bc", -1, false, 5},
        {"begins at or before start", "abcabc", "bc", 4, false, 2},
        {"start exactly on a match", "abcabc", "bc", 5, false, 5},
        {"overlapping", "aaaa", "aa", -1, false, 3},
        {"absent", "abc", "x", -1, false, -1},
        {"before everything", "abc", "bc", 1, false, -1},
        {"skips 亅's bar", "|" + kJue, "|", -1, false, 1},
        {"case folded", "Zx" + kYu, "z", -1, true, 1},
        {"case folded, second bytes exact", "z" + kYuUpper, "Z", -1, true, 1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(findTextFromEnd(Text(c.text), Text(c.what), c.start, c.ignoreCase), c.expected) << c.name;
    }
}

TEST(TextTest, ReplaceScansForwardAndNeverRescansInsertions)
{
    // The inserted "aa" contains the search text; scanning it again would never finish. Scanning
    // goes on behind each match, which is also why "aaaa" holds just two matches of "aa".
    EXPECT_EQ(replaceText("aaa", "a", "aa").bytes(), "aaaaaa");
    EXPECT_EQ(replaceText("abab", "ab", "b").bytes(), "bb");
    EXPECT_EQ(replaceText("aaaa", "aa", "b").bytes(), "bb");
    EXPECT_EQ(replaceText("x-x-x-x", "x", "y", 1, 2).bytes(), "y-y-x-x");
    // The start is a byte position, not a match number, and the text before it is kept in the
    // result: the first "x" stays, the next two are replaced.
    EXPECT_EQ(replaceText("x-x-x-x", "x", "y", 3, 2).bytes(), "x-y-y-x");
    // A count of 0 replaces nothing; no limit is expressed by std::nullopt.
    EXPECT_EQ(replaceText("x-x", "x", "y", 1, 0).bytes(), "x-x");
    EXPECT_EQ(replaceText("x-x", "x", "y", 0).bytes(), "y-y");
    EXPECT_EQ(replaceText("x-x", "x", "y", 9).bytes(), "x-x");
    // The last argument is true for an exact match of letter case, the opposite sense of the
    // ignoreCase flag of findText.
    EXPECT_EQ(replaceText("x-X", "x", "y", 1, std::nullopt, false).bytes(), "y-y");
    EXPECT_EQ(replaceText("x-X", "x", "y", 1, std::nullopt, true).bytes(), "y-X");
    // An empty search text matches nowhere, so the text comes back unchanged.
    EXPECT_EQ(replaceText("abc", "", "y").bytes(), "abc");
    EXPECT_EQ(replaceText("a,b,", ",", "").bytes(), "ab");
}

TEST(TextTest, ReplaceKeepsDoubleByteCharactersWhole)
{
    // Replacing "|" must leave 亅 intact; replacing "z" (any case) must leave 獄 and 猌 intact.
    EXPECT_EQ(replaceText(Text(kJue + "|" + kJue), "|", "/").bytes(), kJue + "/" + kJue);
    // No case flag is given and "Z" is still replaced: replacing ignores case by default, but only
    // for letters that are characters of their own.
    EXPECT_EQ(replaceText(Text(kYu + "Z" + kYuUpper + "z"), "z", "-").bytes(), kYu + "-" + kYuUpper + "-");
    EXPECT_EQ(replaceText(Text(kYu + "zovalunbo"), "zovalunbo", "zova20260102").bytes(), kYu + "zova20260102");
}

// Each pair runs over the whole result of the pair before it, so the order of pairs matters. With
// "#z" the text becomes 獄z, then 獄Q, then 獄!, the "z" inside 獄 staying untouched.
TEST(TextTest, MultiReplaceAppliesPairsInOrder)
{
    const std::string url = "https://img.example.com/a.jpg";
    const Text page("<img src=\"" + kPicture1 + "\">");
    EXPECT_EQ(multiReplace(page, {{kPicture1, url}}).bytes(), "<img src=\"" + url + "\">");
    // The second pair sees what the first inserted.
    EXPECT_EQ(multiReplace("ab", {{"a", "b"}, {"b", "c"}}).bytes(), "cc");
    // Placeholders match without regard to Latin letter case by default.
    EXPECT_EQ(multiReplace("zovalunbo ZovaLunbo ZOVALUNBO", {{"zovalunbo", "m1"}}).bytes(), "m1 m1 m1");
    EXPECT_EQ(multiReplace("zovalunbo ZOVALUNBO", {{"zovalunbo", "m1"}}, std::nullopt, 0, true).bytes(),
              "m1 ZOVALUNBO");
    EXPECT_EQ(multiReplace("abc", {{"x", "y"}}), Text("abc"));
    EXPECT_EQ(multiReplace("a1a2a", {{"a", ""}}).bytes(), "12");
    // The count comes before the start here, the reverse of replaceText. A count of 1 changes the
    // first "a" only; in the next check a start of 2 skips it and changes the other two.
    EXPECT_EQ(multiReplace("a1a2a", {{"a", "b"}}, 1).bytes(), "b1a2a");
    EXPECT_EQ(multiReplace("a1a2a", {{"a", "b"}}, std::nullopt, 2).bytes(), "a1b2b");
    // Empty pairs leave the text alone; a sixth pair is ignored.
    EXPECT_EQ(multiReplace("abc", {{"", "x"}, {"b", "B"}, {"", ""}}, std::nullopt, 0, true).bytes(), "aBc");
    EXPECT_EQ(multiReplace("abcdefg", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}, {"f", "6"}}).bytes(),
              "12345fg");
    // Boundaries hold through every pass: the first pass inserts 獄 before a "z".
    EXPECT_EQ(multiReplace("#z", {{"#", kYu}, {"z", "Q"}, {"q", "!"}}).bytes(), kYu + "!");
}

TEST(TextTest, MultiReplaceKeepsCharacterBoundariesOverManyMatches)
{
    // Many matches in a long text, each behind a character whose second byte looks like the
    // search text's first byte. (How the time grows with the text's length is measured by
    // bench/text_bench.cpp.)
    std::string chunk = kYu + "zovalunbo|" + kJue + "|";
    // Grows to 300,000 bytes, 20,000 chunks of 15 bytes each.
    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += chunk;
    const Text out = multiReplace(Text(big), {{"zovalunbo", "m"}, {"|", "."}});
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += kYu + "m." + kJue + ".";
    EXPECT_EQ(out.bytes(), expected);
}

TEST(TextTest, SearchesStayCorrectForSearchTextsThatSitOnSecondBytes)
{
    // "z" + lead byte repeated: every candidate begins on the second byte of 獄 and is
    // rejected, which drives the finder past its memmem budget onto its fallback scan.
    std::string text;
    // The bytes read AA 7A AA 7A and so on, so the search text below matches bytewise at nearly
    // every "z", each time starting in the middle of 獄.
    for (int i = 0; i < 4000; ++i)
        text += kYu;
    const std::string what = "z\xAAz\xAAz\xAAz\xAA";
    EXPECT_EQ(findText(Text(text), Text(what)), -1);
    // After the "!" the bytes are z, 獄, z, z. The match covers "z" and 獄, starts at a boundary and
    // ends at one, so it counts: the text takes 8000 bytes, "!" is byte 8001 and the match begins
    // at 8002.
    const std::string tail = "z\xAAzz";  // a genuine match at the very end
    EXPECT_EQ(findText(Text(text + "!" + tail + "z"), Text("z\xAAz")), static_cast<int>(text.size()) + 2);
    EXPECT_EQ(replaceText(Text(text + "!" + tail + "z"), "z\xAAz", "#").bytes(), text + "!#zz");
}

TEST(TextTest, Split)
{
    using V = std::vector<Text>;
    EXPECT_EQ(splitText("a,b,,c", ","), (V{"a", "b", "", "c"}));
    // The limit ends the splitting and the remainder is dropped, not joined to the last part.
    EXPECT_EQ(splitText("a,b,c", ",", 2), (V{"a", "b"}));
    EXPECT_EQ(splitText("a,b,", ","), (V{"a", "b", ""}));
    // An empty text gives no parts at all, whereas an empty separator gives the whole text as one
    // part.
    EXPECT_EQ(splitText("", ","), V{});
    EXPECT_EQ(splitText("abc", ""), (V{"abc"}));
    EXPECT_EQ(splitText("a\r\nb", "\r\n"), (V{"a", "b"}));
    EXPECT_EQ(splitText(Text("a|" + kJue + "|b"), "|"), (V{"a", Text(kJue), "b"}));
}

TEST(TextTest, TextBetween)
{
    const Text page("<a href=\"x.html\">go</a> <b>" + kYu + "zb</b>");
    EXPECT_EQ(textBetween(page, "href=\"", "\"").bytes(), "x.html");
    // "#引号" stands for a quote in either marker.
    EXPECT_EQ(textBetween(page, "href=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5").bytes(), "x.html");
    EXPECT_EQ(textBetween(page, "<b>", "</b>").bytes(), kYu + "zb");
    // "z" inside 獄 is not the left marker.
    EXPECT_EQ(textBetween(page, "z", "<").bytes(), "b");
    EXPECT_EQ(textBetween(page, "<B>", "</B>", 1, true).bytes(), kYu + "zb");
    // Letter case counts unless the fifth argument says otherwise, unlike in multiReplace.
    EXPECT_EQ(textBetween(page, "<B>", "</b>").bytes(), "");
    // A missing right marker gives an empty text, not the rest of the page. An empty stretch as in
    // "[]" gives the same result, so a caller cannot tell the two apart.
    EXPECT_EQ(textBetween(page, "<b>", "</i>").bytes(), "");
    EXPECT_EQ(textBetween("b] [a", "[", "]").bytes(), "");  // right marker only before the left
    EXPECT_EQ(textBetween("[1] [2]", "[", "]", 2).bytes(), "2");
    EXPECT_EQ(textBetween("[]", "[", "]").bytes(), "");
}

TEST(TextTest, LowerCaseAndTrim)
{
    // Lowering the second byte of 猌 would make it 獄, so only the free-standing letters change.
    EXPECT_EQ(toLowerLatin(Text("AbC" + kYuUpper + "Z")).bytes(), "abc" + kYuUpper + "z");
    EXPECT_EQ(trimSpaces(" \t a b \r\n").bytes(), "a b");
    EXPECT_EQ(trimSpaces(Text("\xA1\xA1 x\xA1\xA1")).bytes(), "x");
    // 0xB0 0xA1 (啊) followed by 0xA1 0xA1: only the full-width space goes.
    EXPECT_EQ(trimSpaces(Text("\xB0\xA1\xA1\xA1")).bytes(), "\xB0\xA1");
    EXPECT_EQ(trimSpaces("   ").bytes(), "");
    EXPECT_EQ(repeatText("0", 3).bytes(), "000");
    EXPECT_EQ(repeatText("0", 0).bytes(), "");
    EXPECT_EQ(repeatText("0", -2).bytes(), "");
}

TEST(TextTest, IntegerValueIsLenient)
{
    // Leading blanks and one sign are accepted, then digits up to the first other byte. The sign
    // must touch the digits, so "- 5" is 0. Values beyond the range of int stop at its limits
    // instead of wrapping.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"", 0},
        {"1920", 1920},
        {"  42", 42},
        {"\t-12px", -12},
        {"+7", 7},
        {"12.9", 12},
        {"1e3", 1},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"007", 7},
        {"99999999999", INT_MAX},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999", INT_MIN},
        {"\xD6\xD0"
         "5",
         0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(integerValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextTest, TruncationTowardZero)
{
    EXPECT_EQ(truncateToInt(990 / 2.0), 495);
    // -0.5 becomes 0, where rounding down would give -1.
    EXPECT_EQ(truncateToInt((0 - 1) * 0.5), 0);
    EXPECT_EQ(truncateToInt(7 / 2.0), 3);
    EXPECT_EQ(truncateToInt(2.9), 2);
    EXPECT_EQ(truncateToInt(-2.9), -2);
    // Converting a double that int cannot hold, or a NaN, is undefined in C++, so these results
    // need explicit handling before the cast.
    EXPECT_EQ(truncateToInt(1e12), INT_MAX);
    EXPECT_EQ(truncateToInt(-1e12), INT_MIN);
    EXPECT_EQ(truncateToInt(std::nan("")), 0);
}

// A plain model of boundary-aware matching, checked against the real routines on random
// texts over a small alphabet full of lead bytes and letters that can be second bytes.
namespace model {

// Marks the offsets where a character starts, plus the end of the text. For the bytes 81 7C 61 the
// flags are true, false, true, true.
std::vector<bool> boundaries(const std::string& s)
{
    std::vector<bool> at(s.size() + 1, false);
    for (size_t i = 0; i < s.size();) {
        at[i] = true;
        const auto c = static_cast<unsigned char>(s[i]);
        // A lead byte takes whatever byte follows as its second half, even one that GBK does not
        // allow there; as the last byte it stands alone.
        i += (c >= 0x81 && c <= 0xFE && i + 1 < s.size()) ? 2 : 1;
    }
    at[s.size()] = true;
    return at;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The length test must come before at[p + w.size()], which would otherwise read past the flags.
bool matchesAt(const std::string& s, const std::vector<bool>& at, size_t p, const std::string& w, bool ignoreCase)
{
    if (!at[p] || p + w.size() > s.size() || !at[p + w.size()]) return false;
    // The slice starts at a boundary, so its own boundaries agree with those of the full text.
    const std::vector<bool> inner = boundaries(s.substr(p, w.size()));
    for (size_t i = 0; i < w.size(); ++i) {
        // Only a byte that is a character of its own may fold.
        const bool single = inner[i] && !(i + 1 < w.size() && !inner[i + 1]);
        const bool same = ignoreCase && single ? fold(s[p + i]) == fold(w[i]) : s[p + i] == w[i];
        if (!same) return false;
    }
    return true;
}

int find(const std::string& s, const std::string& w, int start, bool ignoreCase)
{
    if (w.empty()) return -1;
    const auto at = boundaries(s);
    for (size_t p = start < 1 ? 0 : static_cast<size_t>(start - 1); p < s.size(); ++p) {
        if (matchesAt(s, at, p, w, ignoreCase)) return static_cast<int>(p) + 1;
    }
    return -1;
}

// Walks forward and keeps the last hit, which is simpler than searching backward, since boundaries
// can only be told from the front. A start below 1 sets no limit.
int findFromEnd(const std::string& s, const std::string& w, int start, bool ignoreCase)
{
    if (w.empty()) return -1;
    const auto at = boundaries(s);
    int found = -1;
    for (size_t p = 0; p < s.size(); ++p) {
        if ((start < 1 || static_cast<int>(p) + 1 <= start) && matchesAt(s, at, p, w, ignoreCase)) {
            found = static_cast<int>(p) + 1;
        }
    }
    return found;
}

std::string replace(const std::string& s, const std::string& w, const std::string& r, int start, int count,
                    bool ignoreCase)
{
    if (w.empty()) return s;
    // Boundaries are taken once from the original text, and the replacement goes only to the
    // output, so insertions are never searched.
    const auto at = boundaries(s);
    std::string out;
    size_t p = 0;
    int done = 0;
    while (p < s.size()) {
        // A count of -1 never equals done and so means no limit, while 0 equals it from the outset
        // and blocks every replacement.
        if (static_cast<int>(p) + 1 >= start && done != count && matchesAt(s, at, p, w, ignoreCase)) {
            out += r;
            p += w.size();
            ++done;
        } else {
            out += s[p++];
        }
    }
    return out;
}

}  // namespace model

TEST(TextTest, AgreesWithAPlainModelOnRandomTexts)
{
    const char alphabet[] = {'a', 'A', 'z', 'Z', '|', '\xAA', '\x81', '\xD6'};
    // A fixed seed makes every run draw the same texts, so a reported mismatch can be reproduced.
    unsigned seed = 12345;
    auto next = [&seed](unsigned bound) {
        // Unsigned arithmetic wraps by definition. The result is taken from the upper bits because
        // the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % bound;
    };
    auto randomText = [&](unsigned maxLength) {
        std::string s;
        const unsigned n = next(maxLength + 1);
        for (unsigned i = 0; i < n; ++i)
            s += alphabet[next(sizeof alphabet)];
        return s;
    };
    int mismatches = 0;
    for (int round = 0; round < 20000 && mismatches < 10; ++round) {
        const std::string s = randomText(24);
        // Zero length is possible, so empty search texts are compared too.
        const std::string w = randomText(4);
        const bool ignoreCase = next(2) == 1;
        const int start = static_cast<int>(next(6));
        const int count = static_cast<int>(next(4)) - 1;  // -1: all
        const auto where = [&] { return "text '" + s + "' what '" + w + "' start " + std::to_string(start); };

        const int f = findText(Text(s), Text(w), start, ignoreCase);
        if (f != model::find(s, w, start, ignoreCase)) {
            ++mismatches;
            ADD_FAILURE() << "findText " << where();
        }
        // Starts of 1 to 5 become 11 to 15, around the middle of the longest texts, where the
        // limit cuts off some matches and leaves others.
        const int fe = findTextFromEnd(Text(s), Text(w), start == 0 ? -1 : start + 10, ignoreCase);
        if (fe != model::findFromEnd(s, w, start == 0 ? -1 : start + 10, ignoreCase)) {
            ++mismatches;
            ADD_FAILURE() << "findTextFromEnd " << where();
        }
        const std::optional<int> limit = count < 0 ? std::nullopt : std::optional<int>(count);
        // The flag is negated because replaceText expects true for exact case. "<>" shares no byte
        // with the alphabet, so insertions stand out in the result.
        const Text r = replaceText(Text(s), Text(w), Text("<>"), start, limit, !ignoreCase);
        if (r.bytes() != model::replace(s, w, "<>", start, count, ignoreCase)) {
            ++mismatches;
            ADD_FAILURE() << "replaceText " << where() << " count " << count;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace zova
