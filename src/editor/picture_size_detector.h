// Reads the pixel size of the first slide's picture from its address.
//
// The download runs through the window's picture fetcher: the window stays responsive, a
// newer address supersedes (and withdraws) an older one still loading, and only a size
// really read from the picture is reported. The downloaded bytes are kept in the image
// cache file. Destroying the detector withdraws a download under way.
#pragma once

#include "editor/picture_fetcher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace zova {

class PictureSizeDetector : public QObject {
    Q_OBJECT
public:
    // Downloads through `fetcher`, shared with the other parts that load pictures.
    explicit PictureSizeDetector(PictureFetcher& fetcher, QObject* parent = nullptr);
    // Downloads through a fetcher of its own.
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
    static QString downloadAddress(const QString& typed) { return PictureFetcher::downloadAddress(typed); }
    // The image cache file in the program's per-user data folder.
    static QString cacheFilePath() { return PictureFetcher::cacheFilePath(); }

signals:
    void sizeDetected(int width, int height);
    // Every detection ends with this, in the order they were started, unless a newer one
    // superseded it; `sizeRead` tells whether sizeDetected was emitted.
    void detectionFinished(const QString& address, bool sizeRead);
    // A detection downloaded the whole picture at this download address (whether or not
    // its size could be read).
    void pictureDownloaded(const QString& address, const QByteArray& bytes);

private:
    void withdrawPending();
    void onDownloaded(const QString& typed, const PictureFetcher::Download& download);

    QPointer<PictureFetcher> fetcher_;
    int timeoutMilliseconds_ = 15000;
    qint64 maximumBytes_ = PictureFetcher::kDefaultMaximumBytes;

    // The detection whose answer counts, while it loads: what it was started for, and its
    // request.
    std::optional<QString> pendingTyped_;
    PictureFetcher::Ticket pendingTicket_ = 0;
};

}  // namespace zova
