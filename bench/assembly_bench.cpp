// Module assembly with the bundled templates and the largest number of groups (201).
#include "generator/assembly.h"
#include "generator/template_set.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Shared body of both benchmarks. Templates and settings are built once before the loop, so the
// timed part is the assembly and not this setup.
void assembleMaximal(benchmark::State& state, zova::NavigationStyle style)
{
    const zova::TemplateSet templates = zova::bundledTemplateSet();
    zova::CarouselSettings settings;
    settings.navigationStyle = style;
    // The loop adds 200 groups, k = 2 to 201, so the total of 201 relies on a default
    // CarouselSettings already holding one.
    for (int k = 2; k <= 201; ++k) {
        settings.groups.push_back(
            {zova::Text(std::string("https://img.example/cms/banner").append(std::to_string(k)).append(".jpg")),
             zova::Text(std::string("https://shop.example/item").append(std::to_string(k)).append(".html"))});
    }
    // A fixed time gives each iteration the same input.
    const zova::DateTime time{2026, 12, 13, 19, 30, 0};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const zova::Text module = zova::assembleModuleText(settings, templates, time);
        bytes = module.bytes().size();
        benchmark::DoNotOptimize(module.bytes().data());
    }
    // Only the size from the last iteration is reported; it does not add up over iterations.
    state.counters["module_bytes"] = static_cast<double>(bytes);
}

void BM_Assembly201CardGroups(benchmark::State& state) { assembleMaximal(state, zova::NavigationStyle::ControlCard); }
void BM_Assembly201ThumbnailGroups(benchmark::State& state)
{
    assembleMaximal(state, zova::NavigationStyle::Thumbnail);
}

}  // namespace

BENCHMARK(BM_Assembly201CardGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Assembly201ThumbnailGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
