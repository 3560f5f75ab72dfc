// Reads the pixel size of the first slide's picture from its address.
//
// The download runs in the background: the window stays responsive, a newer address
// supersedes an older one still loading, and only a size really read from the picture is
// reported. The downloaded bytes are kept in the image cache file.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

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

    // No data for this long ends the download (default 15 s).
    void setTimeoutMilliseconds(int milliseconds) { timeoutMilliseconds_ = milliseconds; }
    // Larger pictures are not read (default 32 MiB).
    void setMaximumBytes(qint64 bytes) { maximumBytes_ = bytes; }

    // The address that detect() would download for a typed text; empty when none.
    static QString downloadAddress(const QString& typed);
    // The image cache file in the program's per-user data folder.
    static QString cacheFilePath();

signals:
    void sizeDetected(int width, int height);
    // Every detection ends with this, in the order they were started, unless a newer one
    // superseded it; `sizeRead` tells whether sizeDetected was emitted.
    void detectionFinished(const QString& address, bool sizeRead);

private:
    void cancelPending();
    void onFinished(QNetworkReply* reply, const QString& address);

    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> pending_;
    QString pendingAddress_;
    int timeoutMilliseconds_ = 15000;
    qint64 maximumBytes_ = 32LL * 1024 * 1024;
};

}  // namespace zova
