// multiReplace over texts of several megabytes, against a plain memmem replace of the same
// bytes (which ignores character boundaries and letter case) as the reference.
#include "text/charset.h"
#include "text/text.h"

#include <benchmark/benchmark.h>

#include <string.h>

#include <string>

namespace {

// A module-like text: markup with Chinese text and placeholders, `bytes` long or a little more.
std::string moduleLikeText(size_t bytes)
{
    // "图片地址1" and "轮播特效" in GBK, and a 獄 right before a placeholder.
    const std::string chunk =
        "<div class=\"zovalunbo-slide\" id=\"zovalunbo_s\"><a href=\"LINK\" target=\"_blank\">"
        "<img src=\"\xCD\xBC\xC6\xAC\xB5\xD8\xD6\xB7"
        "1\" alt=\"\xC2\xD6\xB2\xA5\xCC\xD8\xD0\xA7\"></a>"
        "\xAAzovalunbo|\x81|</div>\n";
    // Only whole chunks are added, so the text never ends inside a two-byte character. It exceeds
    // the request by less than one chunk, which the reservation already covers.
    std::string out;
    out.reserve(bytes + chunk.size());
    while (out.size() < bytes)
        out += chunk;
    return out;
}

// Replaces matches from left to right and never searches the inserted text again. The search
// string must not be empty: memmem would then match at pos each time, and the loop would not
// advance.
std::string memmemReplace(const std::string& text, const std::string& from, const std::string& to)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (true) {
        const void* hit = memmem(text.data() + pos, text.size() - pos, from.data(), from.size());
        if (!hit) break;
        // The hit is turned into an offset from the start of the text, not from pos. For "aLINKb"
        // and "LINK", at is 1, so "a" is copied, the replacement follows and pos becomes 5.
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
        out.append(text, pos, at - pos);
        out += to;
        pos = at + from.size();
    }
    // Copies what follows the last hit, or the whole text when there was none.
    out.append(text, pos, std::string::npos);
    return out;
}

// The literal is split before the digit because a hex escape takes every hex digit after it, so
// "\xB7" would swallow the "1".
const std::string kPicture =
    "\xCD\xBC\xC6\xAC\xB5\xD8\xD6\xB7"
    "1";

// Needs three passes, one per pair, each over the output of the one before, while multiReplace
// gets the same three pairs in a single call.
void BM_MemmemReference(benchmark::State& state)
{
    const std::string text = moduleLikeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::string t = memmemReplace(text, "zovalunbo", "zova20260102030405");
        t = memmemReplace(t, kPicture, "https://img.example.com/a.jpg");
        t = memmemReplace(t, "LINK", "https://shop.example.com/");
        benchmark::DoNotOptimize(t);
    }
    // Counts the requested size, not the slightly longer real one; multiReplaceBench does the
    // same, so their rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    // Gives the size that Complexity() uses to fit the growth of the running time.
    state.SetComplexityN(state.range(0));
}

void multiReplaceBench(benchmark::State& state, bool caseSensitive)
{
    const zova::Text text(moduleLikeText(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        zova::Text t = zova::multiReplace(text,
                                          {{"zovalunbo", "zova20260102030405"},
                                           {kPicture, "https://img.example.com/a.jpg"},
                                           {"LINK", "https://shop.example.com/"}},
                                          std::nullopt, 0, caseSensitive);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void BM_MultiReplace(benchmark::State& state) { multiReplaceBench(state, false); }
void BM_MultiReplaceCaseSensitive(benchmark::State& state) { multiReplaceBench(state, true); }

// Every candidate sits on the second byte of 獄: the worst case for the boundary check.
void BM_MultiReplaceSecondByteCandidates(benchmark::State& state)
{
    // In GBK the byte AA takes the following "z" (7A) as its second byte, so each byte match
    // starts inside a character. With 10 bytes per repeat, 1 MiB holds 104,858 such candidates.
    std::string s;
    while (s.size() < static_cast<size_t>(state.range(0)))
        s += "\xAAzovalunbo";
    const zova::Text text(s);
    for (auto _ : state) {
        zova::Text t = zova::multiReplace(text, {{"zovalunbo", "x"}}, std::nullopt, 0, true);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

// The rate counts UTF-8 input bytes. The output is shorter, since these Chinese characters take
// three bytes in UTF-8 and two in GBK.
void BM_Utf8ToLocal(benchmark::State& state)
{
    std::string utf8;
    while (utf8.size() < static_cast<size_t>(state.range(0)))
        utf8 += "<p class=\"a\">发现新版本是否需要前往更新！</p>\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(zova::utf8ToLocal(utf8));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// The range with multiplier 4 gives three sizes: 1, 4 and 16 MiB.
BENCHMARK(BM_MemmemReference)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_MultiReplace)->RangeMultiplier(4)->Range(1 << 20, 16 << 20)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_MultiReplaceCaseSensitive)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_MultiReplaceSecondByteCandidates)
    ->RangeMultiplier(4)
    ->Range(1 << 20, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_Utf8ToLocal)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
