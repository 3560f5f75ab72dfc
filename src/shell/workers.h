// The program's background workers: the update notice and the template download.
//
// Each job runs once on a thread of its own and hands the cancel flag to its transfers.
// stop() sets the flag and waits for every job: a transfer looks at the flag at least
// every kCancelCheckMilliseconds, so stopping takes a fraction of a second, also while a
// server never answers.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace zova {

class Workers {
public:
    using Job = std::function<void(const std::atomic<bool>& cancel)>;

    Workers() = default;
    ~Workers() { stop(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts `job` on a new thread. A thread that cannot be started is not reported: the
    // feature it serves simply does not happen.
    void start(Job job);
    // Cancels the jobs and waits until every one has ended. Call it from the thread that
    // starts them; calling it again does nothing.
    void stop();

private:
    std::atomic<bool> cancel_{false};
    std::vector<std::thread> threads_;
};

}  // namespace zova
