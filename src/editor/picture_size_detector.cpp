#include "editor/picture_size_detector.h"

#include "editor/picture_size.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>

namespace zova {

PictureSizeDetector::PictureSizeDetector(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this))
{
}

PictureSizeDetector::~PictureSizeDetector() { cancelPending(); }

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
    return url.toString();
}

QString PictureSizeDetector::cacheFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return folder + QStringLiteral("/lbtcc");
}

void PictureSizeDetector::cancelPending()
{
    if (pending_) {
        QNetworkReply* reply = pending_;
        pending_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PictureSizeDetector::cancel()
{
    if (!pending_)
        return;
    cancelPending();
    emit detectionFinished(pendingAddress_, false);
}

void PictureSizeDetector::detect(const QString& typed)
{
    cancelPending();
    const QString address = downloadAddress(typed);
    if (address.isEmpty()) {
        emit detectionFinished(typed, false);
        return;
    }
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(timeoutMilliseconds_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    pending_ = reply;
    pendingAddress_ = typed;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > maximumBytes_)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, typed] { onFinished(reply, typed); });
}

void PictureSizeDetector::onFinished(QNetworkReply* reply, const QString& address)
{
    reply->deleteLater();
    if (reply != pending_)
        return;
    pending_ = nullptr;

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
        emit detectionFinished(address, false);
        return;
    }
    const QByteArray bytes = reply->readAll();

    const QString path = cacheFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile cache(path);
    if (cache.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cache.write(bytes);
        cache.close();
    }

    const auto size = readPictureSize(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!size) {
        emit detectionFinished(address, false);
        return;
    }
    emit sizeDetected(size->width, size->height);
    emit detectionFinished(address, true);
}

}  // namespace zova
