// The template worker's job on the rendered bundled templates: reading a downloaded page
// into a set, and the whole download from a server on 127.0.0.1 (fetch, convert, cut,
// unescape, split, publish). Also reading a version notice page.
#include "forum_pages.h"
#include "generator/template_download.h"
#include "generator/template_set.h"
#include "http/http_request.h"
#include "shell/update_notice.h"
#include "templates/templates_index.h"
#include "text/charset.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Renders the four bundled templates into one page. A failed rendering throws, so the benchmarks
// never measure an empty or partial page.
std::string renderedBundledPage()
{
    using namespace zova::resources;
    const zova::forum::TemplateSources sources{std::string(cardPageTemplateUtf8()), std::string(slideFragmentUtf8()),
                                               std::string(thumbPageTemplateUtf8()), std::string(thumbFragmentUtf8())};
    std::string page, error;
    if (!zova::forum::renderTemplatePage(sources, page, error)) throw std::runtime_error(error);
    return page;
}

void BM_TemplateSetFromDownloadedPage(benchmark::State& state)
{
    const std::string page = renderedBundledPage();
    for (auto _ : state) {
        // A fresh set per iteration keeps an earlier result from hiding a failed read;
        // constructing it is part of the measured time.
        zova::TemplateSet set;
        if (!zova::templateSetFromDownload(page, set)) state.SkipWithError("page not read");
        benchmark::DoNotOptimize(set.cardPageTemplate.bytes().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
    state.counters["page_bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_TemplateSetFromDownloadedPage);

// Server and client share this process: the server answers from its own thread while the loop
// fetches from this one, so the time covers both ends.
void BM_FetchTemplateSetFromLocalServer(benchmark::State& state)
{
    const std::string page = renderedBundledPage();
    httplib::Server server;
    server.Get("/forum.php", [&page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html; charset=utf-8");
    });
    // Binding comes before the thread starts because the system picks the port, and the base
    // address below needs its number.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread listener([&server] { server.listen_after_bind(); });
    // Waiting here keeps the server's start-up out of the measured loop.
    while (!server.is_running())
        std::this_thread::yield();
    const zova::Text base("http://127.0.0.1:" + std::to_string(port) + "/");
    for (auto _ : state) {
        if (!zova::fetchTemplateSet(base)) state.SkipWithError("nothing published");
    }
    // stop() makes listen_after_bind() return, which lets join() finish. Joining first would block
    // forever, and destroying the thread unjoined would end the program.
    server.stop();
    listener.join();
}
BENCHMARK(BM_FetchTemplateSetFromLocalServer)->Unit(benchmark::kMicrosecond);

void BM_ParseVersionPage(benchmark::State& state)
{
    std::string page, error;
    zova::forum::renderVersionPage("1.1", "https://downloads.example.com/zovazedador-1.1", page, error);
    // The page is rendered as UTF-8 and converted once, outside the loop, so only parsing the
    // local text is timed.
    const zova::Text gbkPage = zova::utf8ToLocal(page);
    for (auto _ : state) {
        const zova::VersionNotice notice = zova::parseVersionPage(gbkPage);
        benchmark::DoNotOptimize(notice.shouldAsk);
    }
}
BENCHMARK(BM_ParseVersionPage);

}  // namespace

BENCHMARK_MAIN();
