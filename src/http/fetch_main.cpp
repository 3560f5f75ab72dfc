// zova-fetch: the network helper. It reads one request record from its standard input,
// runs the exchange on libcurl and writes the answer record to its standard output. Any
// byte after the request, or the program closing its end, cancels the transfer; the
// helper also ends with the program.
#include "http/curl_exchange.h"
#include "http/exchange_record.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        request.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

int main() {
    // Ends with the program, however the program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return kNoRequestStatus;
    signal(SIGPIPE, SIG_IGN);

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
    zova::curlGlobalInit();

    static std::atomic<bool> cancel{false};
    cancel = request->cancelled || cancelledAlready;
    request->options.cancel = &cancel;
    // Whatever comes next on the input, a byte or its end, cancels the transfer.
    if (!cancelledAlready)
        std::thread([] {
            char byte;
            while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {}
            cancel = true;
        }).detach();

    const std::string body = zova::curlExchange(request->url, request->options);
    if (!writeAll(zova::encodeAnswer(body, request->options))) return kNoAnswerStatus;
    // The watcher may still wait on the input: end without waiting for it.
    std::_Exit(0);
}
