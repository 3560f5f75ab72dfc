/*
 * Turns requests for picture addresses into jobs that worker threads download, and hands the
 * answers back through the fetcher's event loop. fetch() joins a request to a matching job or
 * queues a new one; a worker takes it with nextJob(), downloads without holding the mutex,
 * prepares an answer per ticket and queues deliver(). mutex_ guards the queues, the requests, the
 * counters and each job's tickets and urgency, while the cancel flag is atomic because the
 * transfer holds a pointer to it and runs unlocked.
 */
#include "editor/picture_fetcher.h"

#include "http/http_request.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace zova {

PictureFetcher::PictureFetcher(QObject* parent) : QObject(parent) {}

// The flag, the emptied queues and the cancel marks are set under the mutex, which is released
// before joining: a worker needs it once more to see stopping_ and return.
PictureFetcher::~PictureFetcher()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        requests_.clear();
        for (const std::shared_ptr<Job>& job : running_)
            job->cancel = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

QString PictureFetcher::downloadAddress(const QString& typed)
{
    QString address = typed.trimmed();
    if (address.startsWith(QStringLiteral("//")))  // scheme-relative, as the marketplace writes them
        address.prepend(QStringLiteral("http:"));
    // Strict parsing makes malformed text invalid instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty())
        return {};
    return url.toString();
}

QString PictureFetcher::cacheFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return folder + QStringLiteral("/lbtcc");
}

void PictureFetcher::keepInCacheFile(const QByteArray& bytes) const
{
    const QString path = cacheFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile cache(path);
    if (cache.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cache.write(bytes);
        cache.close();
    }
}

PictureFetcher::Ticket PictureFetcher::fetch(const QString& address, Request request)
{
    std::lock_guard lock(mutex_);
    const Ticket ticket = ++lastTicket_;
    // A job fits only if its limit is at least the request's: a request for 32 MiB cannot share a
    // download that stops at 1 MiB, but the reverse works because runWorker() applies each
    // request's own limit afterwards. A cancelled job is passed over since it will give no answer.
    auto joinable = [&](const std::shared_ptr<Job>& job) {
        return job->address == address && !job->cancel && job->maximumBytes >= request.maximumBytes;
    };
    std::shared_ptr<Job> job;
    if (const auto found = std::find_if(running_.begin(), running_.end(), joinable); found != running_.end()) {
        // A running job keeps its urgency even when an urgent request joins, since
        // runningBackground_ is raised and lowered by that flag.
        job = *found;
    } else if (const auto queued = std::find_if(waiting_.begin(), waiting_.end(), joinable); queued != waiting_.end()) {
        job = *queued;
        if (request.urgent && !job->urgent) {
            // Someone waits for it now: ahead of the background downloads.
            job->urgent = true;
            waiting_.erase(queued);
            waiting_.push_front(job);
        }
    } else {
        job = std::make_shared<Job>();
        job->address = address;
        job->timeoutMilliseconds = request.timeoutMilliseconds;
        job->maximumBytes = std::max<qint64>(request.maximumBytes, 1);
        job->urgent = request.urgent;
        if (job->urgent)
            waiting_.push_front(job);
        else
            waiting_.push_back(job);
    }
    job->tickets.push_back(ticket);
    // Ticket and request are stored under the same lock that queues the job, so no worker can
    // finish it without finding them.
    requests_.emplace(ticket, Pending{job, std::move(request)});
    startWorkersForWaitingJobs();
    wake_.notify_all();
    return ticket;
}

void PictureFetcher::withdraw(Ticket ticket)
{
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(ticket);
    if (found == requests_.end()) return;
    // Keeps the job alive past the erase, which destroys the request's own reference to it.
    const std::shared_ptr<Job> job = found->second.job;
    requests_.erase(found);
    std::erase(job->tickets, ticket);
    if (!job->tickets.empty()) return;
    // Nobody wants this download any more.
    if (const auto queued = std::find(waiting_.begin(), waiting_.end(), job); queued != waiting_.end())
        waiting_.erase(queued);
    else
        job->cancel = true;
}

bool PictureFetcher::isWaiting(Ticket ticket) const
{
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(ticket);
    return found != requests_.end() && std::find(waiting_.begin(), waiting_.end(), found->second.job) != waiting_.end();
}

bool PictureFetcher::isLoading(const QString& address) const
{
    std::lock_guard lock(mutex_);
    auto wanted = [&](const std::shared_ptr<Job>& job) { return job->address == address && !job->cancel; };
    return std::any_of(running_.begin(), running_.end(), wanted) ||
           std::any_of(waiting_.begin(), waiting_.end(), wanted);
}

int PictureFetcher::downloadsStarted() const
{
    std::lock_guard lock(mutex_);
    return downloadsStarted_;
}

bool PictureFetcher::isIdle() const
{
    std::lock_guard lock(mutex_);
    return waiting_.empty() && workersBusy_ == 0;
}

std::shared_ptr<PictureFetcher::Job> PictureFetcher::nextJob()
{
    // With kParallelLoads background downloads running, background jobs are passed over but the
    // search goes on for an urgent one. Null sends the worker back to sleep.
    for (auto job = waiting_.begin(); job != waiting_.end(); ++job) {
        if ((*job)->urgent || runningBackground_ < kParallelLoads) {
            std::shared_ptr<Job> next = *job;
            waiting_.erase(job);
            return next;
        }
    }
    return nullptr;
}

void PictureFetcher::startWorkersForWaitingJobs()
{
    // Example: five background jobs wait, one runs and the only worker is running it. Startable is
    // min(5, 3 - 1) = 2 and idle is 1 - 1 = 0, so two threads are added. Threads stay for reuse
    // until the destructor joins them.
    const auto urgent = std::count_if(waiting_.begin(), waiting_.end(), [](const auto& job) { return job->urgent; });
    const auto background = static_cast<std::ptrdiff_t>(waiting_.size()) - urgent;
    const auto startable =
        urgent + std::min<std::ptrdiff_t>(background, std::max(0, kParallelLoads - runningBackground_));
    // Every worker that is not downloading takes a job when it is woken.
    const auto idle = static_cast<std::ptrdiff_t>(workers_.size() - running_.size());
    for (auto missing = startable - idle; missing > 0; --missing)
        workers_.emplace_back([this] { runWorker(); });
}

void PictureFetcher::runWorker()
{
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            // The condition takes the job itself, so leaving waiting_ and entering running_ happen
            // under one lock, and fetch() or withdraw() finds the job in one of the two.
            wake_.wait(lock, [&] { return stopping_ || (job = nextJob()) != nullptr; });
            if (stopping_) return;
            running_.push_back(job);
            if (!job->urgent) ++runningBackground_;
            ++downloadsStarted_;
            ++workersBusy_;
        }

        HttpOptions options;
        // Rounds up, with one second as the least: 1500 ms gives 2499 / 1000 = 2, and 0 ms gives
        // 1.
        const long seconds = std::max(1, (job->timeoutMilliseconds + 999) / 1000);
        options.connectTimeoutSeconds = seconds;
        options.stallTimeoutSeconds = seconds;
        options.maximumBodyBytes = static_cast<std::size_t>(job->maximumBytes);
        options.cancel = &job->cancel;
        const std::string body = HttpRequest(Text(QUrl(job->address).toEncoded().toStdString()), options);

        Download download{job->address, QByteArray(body.data(), static_cast<qsizetype>(body.size())), options.status,
                          options.failureKind};
        // What each request needs: its own limit on the size, and its own preparation.
        struct Answer {
            Ticket ticket;
            qint64 maximumBytes;
            std::function<std::any(const Download&)> prepare;
        };
        std::vector<Answer> answers;
        {
            std::lock_guard lock(mutex_);
            // Leaving running_ and reading the tickets share one lock, so no request can join
            // after the list of answers is drawn up.
            std::erase(running_, job);
            if (!job->urgent) --runningBackground_;
            // Places freed: background downloads that waited may start.
            wake_.notify_all();
            if (stopping_) return;
            if (job->cancel) {
                --workersBusy_;
                continue;
            }
            for (const Ticket ticket : job->tickets) {
                const Pending& pending = requests_.at(ticket);
                // at() finds each ticket because withdraw() removes it from the job and from
                // requests_ together. prepare is copied so that it can run unlocked even if the
                // request is withdrawn meanwhile.
                answers.push_back({ticket, pending.request.maximumBytes, pending.request.prepare});
            }
            job->tickets.clear();
        }
        for (Answer& answer : answers) {
            // A copy for each request, so one whose limit is exceeded loses the bytes without
            // affecting the others.
            Download own = download;
            if (own.complete() && own.bytes.size() > answer.maximumBytes) {
                own.bytes.clear();
                own.failure = platform::HttpFailure::TooLarge;
            }
            std::any prepared = answer.prepare ? answer.prepare(own) : std::any();
            QMetaObject::invokeMethod(
                this,
                [this, ticket = answer.ticket, own = std::move(own), prepared = std::move(prepared)]() mutable {
                    deliver(ticket, own, std::move(prepared));
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this, download = std::move(download)] { emit downloaded(download); }, Qt::QueuedConnection);
        // Lowered only once everything is queued, so isIdle() stays false while an answer is still
        // being prepared.
        std::lock_guard lock(mutex_);
        --workersBusy_;
    }
}

void PictureFetcher::deliver(Ticket ticket, const Download& download, std::any prepared)
{
    Request request;
    {
        std::lock_guard lock(mutex_);
        const auto found = requests_.find(ticket);
        if (found == requests_.end()) return;  // withdrawn
        request = std::move(found->second.request);
        requests_.erase(found);
    }
    // Runs without the mutex, so done may call fetch() or withdraw(), which lock it themselves. A
    // context destroyed in the meantime reads as null and drops the answer.
    if (request.context && request.done) request.done(download, prepared);
}

}  // namespace zova
