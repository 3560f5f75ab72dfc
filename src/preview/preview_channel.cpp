/*
 * Puts a length before each message and cuts received bytes back into messages. Both reader
 * methods judge the same buffer: a caller empties it with next(), then appends what bytesWanted()
 * asks for.
 */
#include "preview/preview_channel.h"

#include <QtEndian>

#include <algorithm>

namespace zova {

QByteArray previewFrame(PreviewMessage kind, const QByteArray& payload)
{
    QByteArray frame(4, '\0');
    // The length counts the kind byte too, so an empty payload gives 1, not 0.
    qToBigEndian(static_cast<quint32>(payload.size() + 1), frame.data());
    frame.append(static_cast<char>(kind));
    frame.append(payload);
    return frame;
}

namespace {

constexpr qsizetype kLengthBytes = 4;

bool lengthIsValid(quint32 length) { return length != 0 && length <= static_cast<quint32>(kMaximumPreviewMessage); }

}  // namespace

qsizetype PreviewFrameReader::bytesWanted() const
{
    if (broken_) return 0;
    if (buffer_.size() < kLengthBytes) return kLengthBytes - buffer_.size();
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    if (!lengthIsValid(length)) return 0;
    // With length 6 and 7 bytes buffered, 4 + 6 - 7 leaves 3.
    return std::max<qsizetype>(0, kLengthBytes + qsizetype(length) - buffer_.size());
}

std::optional<PreviewFrame> PreviewFrameReader::next()
{
    if (broken_ || buffer_.size() < kLengthBytes) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    if (!lengthIsValid(length)) {
        // After a bad length the next message's start is unknown, so this is never reset.
        broken_ = true;
        buffer_.clear();
        return std::nullopt;
    }
    if (static_cast<quint64>(buffer_.size()) < 4u + length) return std::nullopt;
    PreviewFrame frame{static_cast<PreviewMessage>(buffer_.at(4)), buffer_.mid(5, length - 1)};
    buffer_.remove(0, 4 + length);
    return frame;
}

}  // namespace zova
