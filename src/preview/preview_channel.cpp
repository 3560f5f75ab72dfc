/*
 * Packs a message into a length-prefixed frame and cuts received bytes back into messages, keeping
 * an unfinished frame buffered for a later call.
 */
#include "preview/preview_channel.h"

#include <QtEndian>

namespace zova {

QByteArray previewFrame(PreviewMessage kind, const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    // The length counts the kind byte but not itself: a 3-byte payload gives length 4 and a frame
    // of 8 bytes.
    qToBigEndian(static_cast<quint32>(payload.size() + 1), frame.data());
    frame.append(static_cast<char>(kind));
    frame.append(payload);
    return frame;
}

std::optional<PreviewFrame> PreviewFrameReader::next()
{
    if (broken_ || buffer_.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    // After a bad length no later boundary can be found, so the reader stays broken.
    if (length == 0 || length > static_cast<quint32>(kMaximumPreviewMessage)) {
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    if (static_cast<quint64>(buffer_.size()) < 4u + length)
        return std::nullopt;
    PreviewFrame frame{static_cast<PreviewMessage>(buffer_.at(4)), buffer_.mid(5, length - 1)};
    buffer_.remove(0, 4 + length);
    return frame;
}

}  // namespace zova
