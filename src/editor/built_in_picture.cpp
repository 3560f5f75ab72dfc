/*
 * Decodes a PNG resource in two libpng steps: the first reads the header for the size, the second
 * writes the pixels straight into the QImage's own memory. A failure at either step leads to a
 * warning and Qt's reader.
 */
#include "editor/built_in_picture.h"

#include <QLoggingCategory>
#include <QResource>

#include <png.h>

namespace zova {

namespace {

Q_LOGGING_CATEGORY(lcPictures, "zova.pictures", QtWarningMsg)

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

}  // namespace zova
