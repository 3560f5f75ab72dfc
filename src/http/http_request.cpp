#include "http/http_request.h"

#include "http/exchange_record.h"
#include "platform/helper_process.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace zova {

namespace {

// Once the helper is asked to cancel, it ends its transfer within kCancelCheckMilliseconds
// and answers; one that has not answered after this long is killed.
constexpr auto kCancelledHelperGrace = std::chrono::seconds(2);

std::mutex helperMutex;
std::vector<std::string> helperCandidates = {
#ifdef ZOVA_FETCH_HELPER_BUILT
    ZOVA_FETCH_HELPER_BUILT
#endif
};

std::string helperProgram() {
    std::lock_guard lock(helperMutex);
    for (const std::string& candidate : helperCandidates) {
        if (platform::isRunnableProgram(candidate)) return candidate;
    }
    return {};
}

std::string candidateList() {
    std::lock_guard lock(helperMutex);
    std::string list;
    for (const std::string& candidate : helperCandidates)
        list += (list.empty() ? "" : ", ") + candidate;
    return list.empty() ? "none" : list;
}

// Sends the request to a started helper and collects the answer until the helper closes
// its end. A raised cancel flag is passed on to the helper (which then answers
// "cancelled"); a helper that does not answer soon after is killed.
std::string exchange(platform::HelperProcess& helper, const std::string& request, const std::atomic<bool>* cancel) {
    std::string answer;
    if (!helper.send(request)) return answer;
    bool cancelSent = false;
    std::chrono::steady_clock::time_point killAt;
    while (true) {
        if (cancel && !cancelSent && cancel->load(std::memory_order_relaxed)) {
            cancelSent = true;
            helper.send("c");
            killAt = std::chrono::steady_clock::now() + kCancelledHelperGrace;
        }
        if (cancelSent && std::chrono::steady_clock::now() > killAt) {
            helper.kill();
            break;
        }
        if (helper.receive(answer, kCancelCheckMilliseconds) == platform::HelperProcess::Received::End) break;
    }
    return answer;
}

}  // namespace

void setHttpHelperCandidates(std::vector<std::string> programs) {
    std::lock_guard lock(helperMutex);
    helperCandidates = std::move(programs);
}

std::string HttpRequest(const Text& url) {
    HttpOptions options;
    return HttpRequest(url, options);
}

std::string HttpRequest(const Text& url, HttpOptions& options) {
    options.status = 0;
    const std::string program = helperProgram();
    if (program.empty()) {
        options.failure = "no network helper (zova-fetch) among: " + candidateList();
        options.failureKind = HttpFailure::Helper;
        return {};
    }
    platform::HelperProcess helper(program);
    if (!helper.problem().empty()) {
        options.failure = helper.problem();
        options.failureKind = HttpFailure::Helper;
        return {};
    }
    auto answer = decodeAnswer(exchange(helper, encodeRequest(url, options), options.cancel));
    if (!answer) {
        options.failure = "the network helper ended without an answer";
        options.failureKind = HttpFailure::Helper;
        return {};
    }
    std::string body = std::move(answer->body);
    applyAnswer(std::move(*answer), options);
    return body;
}

std::string describeExchange(const Text& url, const HttpOptions& options, std::size_t bodyBytes) {
    if (!options.failure.empty()) return url.bytes() + ": failed (" + options.failure + ")";
    return url.bytes() + ": status " + std::to_string(options.status) + ", " + std::to_string(bodyBytes) + " bytes";
}

}  // namespace zova
