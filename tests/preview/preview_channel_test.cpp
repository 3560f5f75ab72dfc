// The messages between the program and the preview process, as they arrive over a pipe: in
// pieces, several at once, or broken.
#include "preview/preview_channel.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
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

// The preview process reads with waiting reads of bytesWanted() bytes: asking for more than
// the message that has begun would wait for a message the program has not sent.
TEST(PreviewChannel, AReaderAsksForNoByteBeyondTheMessageItIsIn)
{
    const std::vector<PreviewFrame> sent{{PreviewMessage::ShowPage, QByteArray(70000, 'x')},
                                         {PreviewMessage::Ready, {}},
                                         {PreviewMessage::Evaluate, "1 + 1"}};
    QByteArray stream;
    std::vector<qsizetype> ends;
    for (const PreviewFrame& frame : sent) {
        stream += previewFrame(frame.kind, frame.payload);
        ends.push_back(stream.size());
    }

    PreviewFrameReader reader;
    std::vector<PreviewFrame> received;
    qsizetype at = 0;
    while (at < stream.size()) {
        const qsizetype wanted = reader.bytesWanted();
        ASSERT_GT(wanted, 0);
        // The bytes asked for end at or before the end of the message being read.
        const qsizetype end = *std::find_if(ends.begin(), ends.end(), [at](qsizetype e) { return e > at; });
        ASSERT_LE(at + wanted, end) << "at byte " << at;
        reader.append(stream.mid(at, wanted));
        at += wanted;
        while (std::optional<PreviewFrame> frame = reader.next())
            received.push_back(*frame);
    }
    ASSERT_EQ(received.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(received[i].kind, sent[i].kind);
        EXPECT_EQ(received[i].payload, sent[i].payload);
    }
    // Between messages it wants the next one's length; a whole message waiting is said with 0.
    EXPECT_EQ(reader.bytesWanted(), 4);
    reader.append(previewFrame(PreviewMessage::Ready));
    EXPECT_EQ(reader.bytesWanted(), 0);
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
        // A reader that waits for bytes is told to stop asking and look.
        EXPECT_EQ(reader.bytesWanted(), 0);
        EXPECT_FALSE(reader.next().has_value());
        EXPECT_TRUE(reader.broken());
        EXPECT_EQ(reader.bytesWanted(), 0);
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
    EXPECT_EQ(atLimit.bytesWanted(), kMaximumPreviewMessage - 1);
}

}  // namespace
}  // namespace zova
