#include "editor/built_in_picture.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPixmapCache>
#include <QResource>
#include <QStyle>

#include <png.h>

namespace zova {

namespace {

Q_LOGGING_CATEGORY(lcPictures, "zova.pictures", QtWarningMsg)

// A value's bytes in memory order, each as its low and then its high hexadecimal digit:
// how QPixmap writes the numbers of its cache key.
template <typename T>
QString cacheKeyDigits(T value)
{
    static const char digits[] = "0123456789abcdef";
    QString text;
    const auto* byte = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        text += QLatin1Char(digits[byte[i] & 0xf]);
        text += QLatin1Char(digits[byte[i] >> 4]);
    }
    return text;
}

// The key under which QPixmap(file) keeps the picture of a file in the pixmap cache.
QString pixmapCacheKey(const QFileInfo& file)
{
    constexpr unsigned kPixmapType = 0;  // a pixmap, not a bitmap
    return QStringLiteral("qt_pixmap") + file.absoluteFilePath() +
           cacheKeyDigits(unsigned(file.lastModified().toSecsSinceEpoch())) + cacheKeyDigits(quint64(file.size())) +
           cacheKeyDigits(kPixmapType);
}

}  // namespace

QImage builtInPicture(const QString& resource)
{
    const QResource stored(resource);
    // Also unpacks a resource that was stored compressed.
    const QByteArray data = stored.uncompressedData();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!data.isEmpty() && png_image_begin_read_from_memory(&image, data.constData(), std::size_t(data.size()))) {
        // QImage::Format_ARGB32 holds each pixel as one 32-bit 0xAARRGGBB value.
        image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
        QImage decoded(int(image.width), int(image.height), QImage::Format_ARGB32);
        if (!decoded.isNull() &&
            png_image_finish_read(&image, nullptr, decoded.bits(), png_int_32(decoded.bytesPerLine()), nullptr))
            return decoded;
    }
    qCWarning(lcPictures) << "libpng could not read" << resource << "(" << image.message << ") - Qt's reader is used";
    // Releases what libpng still holds if the read began but the QImage could not be allocated.
    png_image_free(&image);
    return QImage(resource);
}

void readStylePicturesAhead()
{
    if (QApplication::style() == nullptr || QApplication::style()->name() != QLatin1String("fusion")) return;
    const QFileInfo frame(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    if (!frame.exists()) return;
    const QString key = pixmapCacheKey(frame);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return;
    const QImage picture = builtInPicture(frame.filePath());
    if (!picture.isNull()) QPixmapCache::insert(key, QPixmap::fromImage(picture));
}

}  // namespace zova
