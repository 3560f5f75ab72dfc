// Downloads the window's pictures, for every part that wants one: the picture marks of
// the group list, the first picture's size detection and the hotspot dialog.
//
// Each download runs on a worker thread through the network helper, so the window stays
// responsive. Requests for an address whose download waits or is under way join it: one
// download answers them all. Background requests (the marks) run a few at a time; a
// request that the designer waits for starts at once. A request can be withdrawn: its
// answer is then never delivered, and a download that no request wants any more is
// dropped, or ended when it is under way. Every download that ran to its end is also
// announced (downloaded), for those who take a picture that another part loaded.
//
// The fetcher also keeps the image cache file. Destroying it ends the downloads under way
// and waits for its workers, which takes a fraction of a second.
#pragma once

#include "platform/http_transfer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <any>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zova {

class PictureFetcher : public QObject {
    Q_OBJECT
public:
    // How many background downloads run at the same time.
    static constexpr int kParallelLoads = 3;
    static constexpr qint64 kDefaultMaximumBytes = 32LL * 1024 * 1024;

    explicit PictureFetcher(QObject* parent = nullptr);
    ~PictureFetcher() override;

    // How a download ended.
    struct Download {
        QString address;
        QByteArray bytes;  // the body as received
        int status = 0;    // the final response's status; 0 when none arrived
        platform::HttpFailure failure = platform::HttpFailure::None;
        // The whole picture arrived: no failure, and status 200.
        bool complete() const { return failure == platform::HttpFailure::None && status == 200; }
    };

    struct Request {
        // No data for this long ends the download (whole seconds, rounded up). A request
        // that joins a download under way waits as long as that one does.
        int timeoutMilliseconds = 15000;
        // A longer body is not read: it ends as failed (TooLarge).
        qint64 maximumBytes = kDefaultMaximumBytes;
        // Starts ahead of the background downloads, without waiting for a free place.
        bool urgent = false;
        // Runs on the worker thread with the download, for work that would hold up the
        // window (decoding the picture); it must touch nothing but its argument. What it
        // returns is handed to `done`. May be empty.
        std::function<std::any(const Download&)> prepare;
        // Runs in the fetcher's thread once the download has ended, while `context` lives
        // and unless the request was withdrawn.
        QPointer<QObject> context;
        std::function<void(const Download&, std::any& prepared)> done;
    };
    using Ticket = std::uint64_t;

    // Asks for the picture at a download address (see downloadAddress).
    Ticket fetch(const QString& address, Request request);
    // Withdraws a request; its `done` will not run. Unknown or answered tickets are ignored.
    void withdraw(Ticket ticket);
    // Whether a request still waits for a free place (its download has not started).
    bool isWaiting(Ticket ticket) const;
    // Whether some request's download of this address waits or is under way.
    bool isLoading(const QString& address) const;
    // How many downloads have been started (requests that joined one do not count).
    int downloadsStarted() const;
    // Whether no download waits or runs: every one has ended, and the answers of those that
    // ran to their ends are queued to this thread (they arrive with its next events).
    bool isIdle() const;

    // Replaces the content of the image cache file with these bytes.
    void keepInCacheFile(const QByteArray& bytes) const;
    // The image cache file in the program's per-user data folder.
    static QString cacheFilePath();
    // The address that is downloaded for a typed picture address; empty when it is not a
    // complete http or https address with a host.
    static QString downloadAddress(const QString& typed);

signals:
    // A download ran to its end (whatever the server answered; not one that was ended
    // because nobody wanted it any more). Emitted after the answers to its requests.
    void downloaded(const PictureFetcher::Download& download);

private:
    struct Job {
        QString address;
        int timeoutMilliseconds = 0;
        qint64 maximumBytes = 0;
        bool urgent = false;
        std::atomic<bool> cancel{false};
        std::vector<Ticket> tickets;
    };
    struct Pending {
        std::shared_ptr<Job> job;
        Request request;
    };
    void runWorker();
    void startWorkersForWaitingJobs();  // under mutex_
    std::shared_ptr<Job> nextJob();     // under mutex_
    void deliver(Ticket ticket, const Download& download, std::any prepared);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> waiting_;  // urgent ones first
    std::vector<std::shared_ptr<Job>> running_;
    std::map<Ticket, Pending> requests_;  // not answered yet
    Ticket lastTicket_ = 0;
    int runningBackground_ = 0;
    int downloadsStarted_ = 0;
    int workersBusy_ = 0;  // workers holding a job, from taking it to queuing its answers
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace zova
