/*
 * Checks that an OffsetStream counts size and position from its offset while it moves the inner
 * stream it wraps, and that it leaves that stream alive when it goes.
 */
#include "media/audio/streams/offset_stream.h"

#include <gtest/gtest.h>

#include "tests/media/audio/audio_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

TEST(OffsetStream, ReportsAndPositionsRelativeToItsOffset) {
    Bytes content(1044);
    // Each byte holds its index modulo 256, so the value read shows its place in the inner stream.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i);
    Ref<MemoryStream> inner = streamOf(content);
    Ref<OffsetStream> stream = OffsetStream::create(inner.get(), 44);
    EXPECT_EQ(inner->position(), 44);
    EXPECT_EQ(stream->size(), 1000);
    EXPECT_EQ(stream->position(), 0);
    stream->seek(10);
    EXPECT_EQ(inner->position(), 54);
    stream->seek(0);
    EXPECT_EQ(inner->position(), 44);
    // Position 0 is byte 44 of the inner stream.
    EXPECT_EQ(stream->readByte(), 44);
    EXPECT_EQ(stream->position(), 1);
    EXPECT_ASSERTION(stream->setSize(10), "size");
    stream.reset();
    // The inner stream is not the offset stream's to free.
    EXPECT_EQ(inner->referenceCount(), 1);
}

} // namespace
} // namespace zt::test
