// The messages between the program and the preview process, as they arrive over a pipe: in
// pieces, several at once, or broken.
#include "preview/preview_channel.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace zova {
namespace {

std::vector<PreviewFrame> readAll(PreviewFrameReader& reader)
{
    std::vector<PreviewFrame> frames;
    while (std::optional<PreviewFrame> frame = reader.next())
        frames.push_back(*frame);
    return frames;
}

TEST(PreviewChannel, MessagesArriveWholeWhateverPiecesTheBytesComeIn)
{
    // A GBK page with every byte value, an empty payload, and a module text.
    QByteArray page;
    for (int i = 0; i < 256; ++i)
        page.append(static_cast<char>(i));
    const std::vector<PreviewFrame> sent{{PreviewMessage::ShowPage, page},
                                         {PreviewMessage::Ready, {}},
                                         {PreviewMessage::UpdateModule, "7 <div id=\"zova1\"></div>"}};
    QByteArray stream;
    for (const PreviewFrame& frame : sent)
        stream += previewFrame(frame.kind, frame.payload);

    for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(5), qsizetype(64), stream.size()}) {
        SCOPED_TRACE(piece);
        PreviewFrameReader reader;
        std::vector<PreviewFrame> received;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.append(stream.mid(at, piece));
            for (const PreviewFrame& frame : readAll(reader))
                received.push_back(frame);
        }
        ASSERT_EQ(received.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(received[i].kind, sent[i].kind);
            EXPECT_EQ(received[i].payload, sent[i].payload);
        }
        EXPECT_FALSE(reader.broken());
    }
}

TEST(PreviewChannel, ALengthNoMessageCanHaveBreaksTheChannel)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"length zero (no kind byte)", QByteArray("\0\0\0\0", 4)},
        {"over the limit", QByteArray("\x04\x00\x00\x01P", 5)},
        {"all bits set", QByteArray("\xff\xff\xff\xffP", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewFrameReader reader;
        reader.append(c.bytes);
        EXPECT_FALSE(reader.next().has_value());
        EXPECT_TRUE(reader.broken());
        // Nothing after a broken length is taken for a message.
        reader.append(previewFrame(PreviewMessage::Ready));
        EXPECT_FALSE(reader.next().has_value());
    }
    // Right at the limit is still a message (its payload has not all arrived yet).
    PreviewFrameReader atLimit;
    QByteArray length(4, '\0');
    qToBigEndian(static_cast<quint32>(kMaximumPreviewMessage), length.data());
    atLimit.append(length + 'P');
    EXPECT_FALSE(atLimit.next().has_value());
    EXPECT_FALSE(atLimit.broken());
}

}  // namespace
}  // namespace zova
