// zova-fetch: the network helper. It reads one request record from its standard input,
// runs the exchange and writes the answer record to its standard output. Any byte after
// the request, or the program closing its end, cancels the transfer; the helper also
// ends with the program.
#include "http/exchange.h"
#include "http/exchange_record.h"
#include "platform/helper_side.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kNoRequestStatus = 2;
constexpr int kNoAnswerStatus = 3;

// Reads one whole request record. A byte that came after it (the program cancelled
// already) is taken off and reported in `cancelled`.
bool readRequest(std::string& request, bool& cancelled) {
    char buffer[65536];
    while (true) {
        const auto size = zova::recordSize(request);
        if (size && request.size() >= *size) {
            cancelled = request.size() > *size;
            request.resize(*size);
            return true;
        }
        const long got = zova::platform::readHelperInput(buffer, sizeof buffer);
        if (got <= 0) return false;
        request.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

int main() {
    if (!zova::platform::attachHelperToProgram()) return kNoRequestStatus;

    std::string bytes;
    bool cancelledAlready = false;
    if (!readRequest(bytes, cancelledAlready)) {
        std::fprintf(stderr, "zova-fetch: no whole request on standard input\n");
        return kNoRequestStatus;
    }
    auto request = zova::decodeRequest(bytes);
    if (!request) {
        std::fprintf(stderr, "zova-fetch: the request record is not one this helper reads\n");
        return kNoRequestStatus;
    }
    zova::startExchanges();

    static std::atomic<bool> cancel{false};
    cancel = request->cancelled || cancelledAlready;
    request->options.cancel = &cancel;
    // Whatever comes next on the input, a byte or its end, cancels the transfer.
    if (!cancelledAlready)
        std::thread([] {
            char byte;
            zova::platform::readHelperInput(&byte, 1);
            cancel = true;
        }).detach();

    const std::string body = zova::runExchange(request->url, request->options);
    if (!zova::platform::writeHelperOutput(zova::encodeAnswer(body, request->options)))
        zova::platform::endHelper(kNoAnswerStatus);
    // The watcher may still wait on the input: end without waiting for it.
    zova::platform::endHelper(0);
}
