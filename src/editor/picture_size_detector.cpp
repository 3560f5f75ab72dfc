/*
 * Downloads one picture at a time on a worker thread and reports its pixel size. detect() puts a
 * numbered job into a single slot, replacing one not yet taken; the worker downloads it and posts
 * the bytes back to the detector's thread, where onDownloaded drops the answer unless its number
 * is still the latest. The slot and the stop flag are guarded by the mutex, while the pending text
 * stays on the detector's thread.
 */
#include "editor/picture_size_detector.h"

#include "editor/picture_size.h"
#include "http/http_request.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace zova {

PictureSizeDetector::PictureSizeDetector(QObject* parent) : QObject(parent) {}

PictureSizeDetector::~PictureSizeDetector()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        next_.reset();
        cancelRunning_ = true;
    }
    wake_.notify_one();
    // The worker exists only once a usable address has been given, and joining a thread never
    // started would throw.
    if (worker_.joinable())
        worker_.join();
}

QString PictureSizeDetector::downloadAddress(const QString& typed)
{
    QString address = typed.trimmed();
    if (address.startsWith(QStringLiteral("//")))  // scheme-relative, as the marketplace writes them
        address.prepend(QStringLiteral("http:"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty())
        return {};
    // An empty result is the sign for nothing to download. PictureChecker uses this same form as
    // the key of its results, so both classes agree on an address.
    return url.toString();
}

QString PictureSizeDetector::cacheFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return folder + QStringLiteral("/lbtcc");
}

QString PictureSizeDetector::loadingAddress() const
{
    return pendingTyped_ ? downloadAddress(*pendingTyped_) : QString();
}

void PictureSizeDetector::cancel()
{
    if (!pendingTyped_)
        return;
    const QString typed = *pendingTyped_;
    pendingTyped_.reset();
    {
        std::lock_guard lock(mutex_);
        ++latest_;  // its answer, should it still come, no longer counts
        cancelRunning_ = true;
        next_.reset();
    }
    // Emitted after the state is cleared and the lock released, so a handler can call detect() at
    // once.
    emit detectionFinished(typed, false);
}

void PictureSizeDetector::detect(const QString& typed)
{
    const QString address = downloadAddress(typed);
    pendingTyped_.reset();
    {
        std::lock_guard lock(mutex_);
        ++latest_;
        // A download still under way is of no use any more.
        cancelRunning_ = true;
        next_.reset();
        // An unusable address still raises latest_ and cancels the running download, so an older
        // answer cannot arrive after this detection has finished.
        if (!address.isEmpty())
            next_ = Job{latest_, typed, address, timeoutMilliseconds_, maximumBytes_};
    }
    if (address.isEmpty()) {
        emit detectionFinished(typed, false);
        return;
    }
    pendingTyped_ = typed;
    // The job is already in the slot, so a worker that starts only now finds it without needing
    // the notification.
    if (!worker_.joinable())
        worker_ = std::thread([this] { runWorker(); });
    wake_.notify_one();
}

void PictureSizeDetector::runWorker()
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || next_.has_value(); });
            if (stopping_)
                return;
            job = std::move(*next_);
            next_.reset();
            // Cleared under the same lock under which detect() and cancel() set it: a cancel meant
            // for the previous job cannot hit this one, and a later one is not lost.
            cancelRunning_ = false;
        }
        HttpOptions options;
        const long seconds = std::max(1, (job.timeoutMilliseconds + 999) / 1000);
        options.connectTimeoutSeconds = seconds;
        options.stallTimeoutSeconds = seconds;
        // A negative limit would turn into a huge one in the unsigned type.
        options.maximumBodyBytes = static_cast<std::size_t>(std::max<qint64>(job.maximumBytes, 1));
        options.cancel = &cancelRunning_;
        const std::string body = HttpRequest(Text(QUrl(job.address).toEncoded().toStdString()), options);
        const bool complete = options.failure.empty() && options.status == 200;
        QByteArray bytes(body.data(), static_cast<qsizetype>(body.size()));
        QMetaObject::invokeMethod(
            this, [this, id = job.id, typed = job.typed, bytes, complete] { onDownloaded(id, typed, bytes, complete); },
            Qt::QueuedConnection);
    }
}

void PictureSizeDetector::onDownloaded(std::uint64_t id, const QString& typed, const QByteArray& bytes, bool complete)
{
    // If a second address is entered while job 1 loads, latest_ is 2 and the answer numbered 1
    // ends here without a signal.
    if (id != latest_)
        return;  // superseded by a newer address, or given up
    // Cleared before the signals, so loadingAddress() is already empty in their handlers.
    pendingTyped_.reset();
    if (!complete) {
        emit detectionFinished(typed, false);
        return;
    }
    emit pictureDownloaded(downloadAddress(typed), bytes);

    const QString path = cacheFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile cache(path);
    // A cache file that cannot be opened is passed over; the size is still read from the bytes in
    // memory.
    if (cache.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cache.write(bytes);
        cache.close();
    }

    const auto size = readPictureSize(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!size) {
        emit detectionFinished(typed, false);
        return;
    }
    emit sizeDetected(size->width, size->height);
    emit detectionFinished(typed, true);
}

}  // namespace zova
