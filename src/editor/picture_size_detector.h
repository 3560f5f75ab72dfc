// Reads the pixel size of the first slide's picture from its address.
//
// The download runs on a worker thread of the detector's own: the window stays
// responsive, a newer address supersedes (and cancels) an older one still loading, and
// only a size really read from the picture is reported. The downloaded bytes are kept in
// the image cache file. Destroying the detector cancels a download under way and waits
// for the worker, which takes a fraction of a second.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace zova {

class PictureSizeDetector : public QObject {
    Q_OBJECT
public:
    explicit PictureSizeDetector(QObject* parent = nullptr);
    ~PictureSizeDetector() override;

    // Starts reading the size of the picture at this address; cancels the previous one.
    // Empty or incomplete addresses (no http or https address with a host) read nothing.
    void detect(const QString& address);
    // Ends the detection still loading, if any, without reading its size (it finishes
    // with sizeRead false).
    void cancel();

    // No data for this long ends the download (default 15 s; counted in whole seconds,
    // rounded up).
    void setTimeoutMilliseconds(int milliseconds) { timeoutMilliseconds_ = milliseconds; }
    // Larger pictures are not read (default 32 MiB).
    void setMaximumBytes(qint64 bytes) { maximumBytes_ = bytes; }

    // The download address of the detection still loading; empty when none is.
    QString loadingAddress() const;

    // The address that detect() would download for a typed text; empty when none.
    static QString downloadAddress(const QString& typed);
    // The image cache file in the program's per-user data folder.
    static QString cacheFilePath();

signals:
    void sizeDetected(int width, int height);
    // Every detection ends with this, in the order they were started, unless a newer one
    // superseded it; `sizeRead` tells whether sizeDetected was emitted.
    void detectionFinished(const QString& address, bool sizeRead);
    // A detection downloaded the whole picture at this download address (whether or not
    // its size could be read), for others who want the same picture.
    void pictureDownloaded(const QString& address, const QByteArray& bytes);

private:
    struct Job {
        std::uint64_t id = 0;
        QString typed;
        QString address;
        int timeoutMilliseconds = 0;
        qint64 maximumBytes = 0;
    };
    void runWorker();
    void onDownloaded(std::uint64_t id, const QString& typed, const QByteArray& bytes, bool complete);

    int timeoutMilliseconds_ = 15000;
    qint64 maximumBytes_ = 32LL * 1024 * 1024;

    // Shared with the worker, under mutex_ (but for the cancel flag).
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> next_;
    bool stopping_ = false;
    std::atomic<bool> cancelRunning_{false};

    std::uint64_t latest_ = 0;             // the detection whose answer counts (user-interface thread)
    std::optional<QString> pendingTyped_;  // what that detection was started for, while it loads
    std::thread worker_;        // started with the first download
};

}  // namespace zova
