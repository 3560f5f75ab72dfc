/*
 * Runs each job on its own thread, all sharing one cancel flag that stop() sets before joining and
 * never clears.
 */
#include "shell/workers.h"

#include <system_error>

namespace zova {

void Workers::start(Job job)
{
    try {
        threads_.emplace_back([this, job = std::move(job)] { job(cancel_); });
    } catch (const std::system_error&) {}
}

void Workers::stop()
{
    cancel_ = true;
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
}

}  // namespace zova
