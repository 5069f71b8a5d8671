/*
 * Exercises a growable byte buffer in which room and content are separate: growBy adds capacity,
 * addLength claims bytes already written at writePointer, and consume drops bytes from the front.
 * The fill helper goes through the first two in that order, and contents copies the bytes back out
 * for comparison. Claiming or appending more than the free space is expected to fail an assertion,
 * while consuming too much is allowed.
 */
#include "media/audio/pcm/audio_byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/media/audio/audio_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

Bytes contents(AudioByteBuffer& buffer) {
    return Bytes(buffer.data(), buffer.data() + buffer.length());
}

// Grows by the shortfall alone, so 5 bytes put into a new buffer leave a capacity of 5. The write
// pointer has to be taken after growBy, because a buffer of capacity 0 has no storage yet.
void fill(AudioByteBuffer& buffer, const Bytes& bytes) {
    if (buffer.freeSpace() < bytes.size()) buffer.growBy(static_cast<uint32_t>(bytes.size()) - buffer.freeSpace());
    std::memcpy(buffer.writePointer(), bytes.data(), bytes.size());
    buffer.addLength(static_cast<uint32_t>(bytes.size()));
}

TEST(AudioByteBuffer, GrowsKeepingItsContents) {
    Ref<AudioByteBuffer> buffer = makeRef<AudioByteBuffer>();
    EXPECT_EQ(buffer->capacity(), 0u);
    EXPECT_EQ(buffer->data(), nullptr);
    buffer->growBy(3);
    EXPECT_EQ(buffer->capacity(), 3u);
    fill(*buffer, {1, 2, 3});
    EXPECT_EQ(buffer->freeSpace(), 0u);
    buffer->growBy(100);
    EXPECT_EQ(buffer->capacity(), 103u);
    EXPECT_EQ(buffer->freeSpace(), 100u);
    EXPECT_EQ(contents(*buffer), (Bytes{1, 2, 3}));
    EXPECT_EQ(buffer->writePointer(), buffer->data() + 3);
    // 3 bytes are held and 100 are free, so 101 is one byte too many.
    EXPECT_ASSERTION(buffer->addLength(101), "capacity");
}

TEST(AudioByteBuffer, ConsumingMovesTheRestToTheFront) {
    Ref<AudioByteBuffer> buffer = makeRef<AudioByteBuffer>();
    fill(*buffer, {1, 2, 3, 4, 5});
    buffer->consume(2);
    EXPECT_EQ(contents(*buffer), (Bytes{3, 4, 5}));
    // More than the 3 bytes left: the count is cut to the length, and the storage is kept for
    // reuse.
    buffer->consume(10);
    EXPECT_EQ(buffer->length(), 0u);
    EXPECT_EQ(buffer->capacity(), 5u);
}

TEST(AudioByteBuffer, ReadsFromAStreamUpToItsSpaceAndTheLimit) {
    Bytes content(100);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i);
    Ref<MemoryStream> stream = streamOf(content);
    Ref<AudioByteBuffer> buffer = makeRef<AudioByteBuffer>();
    buffer->growBy(16);
    stream->seek(10);
    // The limit leaves 6 bytes.
    EXPECT_TRUE(buffer->readFromStream(*stream, 16));
    EXPECT_EQ(contents(*buffer), (Bytes{10, 11, 12, 13, 14, 15}));
    // At the limit: nothing comes.
    EXPECT_FALSE(buffer->readFromStream(*stream, 16));
    // Past it.
    EXPECT_FALSE(buffer->readFromStream(*stream, 12));
    // 6 bytes are held and 10 are free, so here the space ends the read, not the limit.
    EXPECT_TRUE(buffer->readFromStream(*stream, 1000));
    EXPECT_EQ(buffer->length(), 16u);
    // Full: no room.
    EXPECT_FALSE(buffer->readFromStream(*stream, 1000));
    // At the stream's end, with the buffer emptied: there is room and the limit is far, so the
    // missing data alone makes the read return false.
    stream->seek(100);
    buffer->consume(16);
    EXPECT_FALSE(buffer->readFromStream(*stream, 1000));
}

TEST(AudioByteBuffer, AppendMovesTheOtherBuffersBytes) {
    Ref<AudioByteBuffer> target = makeRef<AudioByteBuffer>();
    Ref<AudioByteBuffer> source = makeRef<AudioByteBuffer>();
    fill(*target, {1});
    target->growBy(2);
    fill(*source, {2, 3});
    EXPECT_TRUE(target->append(*source));
    EXPECT_EQ(contents(*target), (Bytes{1, 2, 3}));
    EXPECT_EQ(source->length(), 0u);
    // Nothing to move.
    EXPECT_FALSE(target->append(*source));
}

TEST(AudioByteBuffer, AppendWithoutRoomIsABrokenContractAndChangesNothing) {
    Ref<AudioByteBuffer> target = makeRef<AudioByteBuffer>();
    Ref<AudioByteBuffer> source = makeRef<AudioByteBuffer>();
    fill(*target, {1});
    // One byte free for a source of two: part of it would fit, but none may be moved.
    target->growBy(1);
    fill(*source, {2, 3});
    EXPECT_ASSERTION(target->append(*source), "room");
    EXPECT_EQ(contents(*target), (Bytes{1}));
    EXPECT_EQ(contents(*source), (Bytes{2, 3}));
}

} // namespace
} // namespace zt::test
