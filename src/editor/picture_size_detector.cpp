/*
 * Runs at most one size detection at a time on top of the fetcher. detect() withdraws the previous
 * request and records the typed text with its new ticket; the answer comes back through
 * onDownloaded(), which clears that record, keeps the bytes and reports the size. A detection
 * counts as loading exactly while pendingTyped_ is set.
 */
#include "editor/picture_size_detector.h"

#include "editor/picture_size.h"

namespace zova {

PictureSizeDetector::PictureSizeDetector(PictureFetcher& fetcher, QObject* parent) : QObject(parent), fetcher_(&fetcher)
{}

PictureSizeDetector::PictureSizeDetector(QObject* parent) : QObject(parent), fetcher_(new PictureFetcher(this)) {}

PictureSizeDetector::~PictureSizeDetector() { withdrawPending(); }

QString PictureSizeDetector::loadingAddress() const
{
    return pendingTyped_ ? downloadAddress(*pendingTyped_) : QString();
}

void PictureSizeDetector::withdrawPending()
{
    // A download under way is of no use any more; it ends unless another part wants it.
    if (pendingTyped_ && fetcher_) fetcher_->withdraw(pendingTicket_);
    pendingTyped_.reset();
}

void PictureSizeDetector::cancel()
{
    if (!pendingTyped_) return;
    const QString typed = *pendingTyped_;
    // Cleared before the signal, so a slot that calls detect() starts a new request that is not
    // withdrawn here.
    withdrawPending();
    emit detectionFinished(typed, false);
}

void PictureSizeDetector::detect(const QString& typed)
{
    // The superseded detection ends without detectionFinished, even if the new address turns out
    // to be unusable.
    withdrawPending();
    const QString address = downloadAddress(typed);
    if (address.isEmpty() || !fetcher_) {
        emit detectionFinished(typed, false);
        return;
    }
    PictureFetcher::Request request;
    request.timeoutMilliseconds = timeoutMilliseconds_;
    request.maximumBytes = maximumBytes_;
    request.urgent = true;
    request.context = this;
    request.done = [this, typed](const PictureFetcher::Download& download, std::any&) {
        onDownloaded(typed, download);
    };
    pendingTyped_ = typed;
    pendingTicket_ = fetcher_->fetch(address, std::move(request));
}

void PictureSizeDetector::onDownloaded(const QString& typed, const PictureFetcher::Download& download)
{
    pendingTyped_.reset();
    if (!download.complete()) {
        emit detectionFinished(typed, false);
        return;
    }
    // Announced before the size is read, so a picture whose size is unreadable still reaches the
    // listeners.
    emit pictureDownloaded(download.address, download.bytes);
    fetcher_->keepInCacheFile(download.bytes);

    const auto size =
        readPictureSize(std::string_view(download.bytes.constData(), static_cast<size_t>(download.bytes.size())));
    if (!size) {
        emit detectionFinished(typed, false);
        return;
    }
    emit sizeDetected(size->width, size->height);
    emit detectionFinished(typed, true);
}

}  // namespace zova
