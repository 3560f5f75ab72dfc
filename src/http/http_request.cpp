#include "http/http_request.h"

#include "http/exchange_record.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

extern char** environ;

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
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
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

// Sends all of `bytes`; false when the helper stopped reading (it ended).
bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// A running helper: started with one end of a socket pair as its standard input and
// output. Always waited for, so no helper outlives its call.
class Helper {
public:
    explicit Helper(const std::string& program) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            problem_ = "no socket for the network helper";
            return;
        }
        fd_ = ends[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // The caller's thread may block signals (Qt's threads do); the helper starts with
        // none blocked and every signal at its default.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char name[] = "zova-fetch";
        char* argv[] = {name, nullptr};
        const int result = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (result != 0) {
            pid_ = -1;
            problem_ = "the network helper " + program + " does not start: " + std::strerror(result);
        }
    }
    ~Helper() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            reap();
        }
        if (fd_ >= 0) close(fd_);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    const std::string& problem() const { return problem_; }

    // Sends the request and collects the answer until the helper closes its end. A
    // raised cancel flag is passed on to the helper (which then answers "cancelled").
    std::string exchange(const std::string& request, const std::atomic<bool>* cancel) {
        std::string answer;
        if (!sendAll(fd_, request)) return answer;
        bool cancelSent = false;
        std::chrono::steady_clock::time_point killAt;
        char buffer[65536];
        while (true) {
            if (cancel && !cancelSent && cancel->load(std::memory_order_relaxed)) {
                cancelSent = true;
                sendAll(fd_, "c");
                killAt = std::chrono::steady_clock::now() + kCancelledHelperGrace;
            }
            if (cancelSent && std::chrono::steady_clock::now() > killAt) {
                kill(pid_, SIGKILL);
                break;
            }
            pollfd watch{fd_, POLLIN, 0};
            const int ready = poll(&watch, 1, kCancelCheckMilliseconds);
            if (ready < 0 && errno != EINTR) break;
            if (ready <= 0) continue;
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
        reap();
        return answer;
    }

private:
    void reap() {
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
    }

    int fd_ = -1;
    pid_t pid_ = -1;
    std::string problem_;
};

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
        return {};
    }
    Helper helper(program);
    if (!helper.problem().empty()) {
        options.failure = helper.problem();
        return {};
    }
    auto answer = decodeAnswer(helper.exchange(encodeRequest(url, options), options.cancel));
    if (!answer) {
        options.failure = "the network helper ended without an answer";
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
