/*
 * Calls the seek and read callbacks directly, as FFmpeg would, and checks the answer, the stream's
 * position and the error code. Each test wraps a stream in an AvioSource: a memory stream of 100
 * bytes for ordinary results, a RaisingStream for an unknown size and for exceptions. A broken
 * contract is kept in the source's fault until raiseAvioFault raises it, so that call has to come
 * after the callback.
 */
#include "media/ffmpeg/avio_callbacks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "media/ffmpeg/ffmpeg_headers.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// Byte i holds the value i, so a value read back tells the offset it came from. The tests seek
// before they rely on the position.
Ref<MemoryStream> hundredBytes() {
    Ref<MemoryStream> stream = MemoryStream::create();
    uint8_t bytes[100];
    for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(i);
    stream->writeFrom(bytes, 99, 100);
    return stream;
}

TEST(AvioSeekCallback, AnswersAndPositionsByWhence) {
    struct Case {
        int whence;
        int64_t offset;
        int64_t answer;
        int64_t position;
    };
    // From position 40, a step of max would overflow int64_t, so the callback has to refuse it
    // before adding.
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // Each call starts at position 40 of 100 bytes.
    const Case cases[] = {
        {SEEK_SET, 10, 10, 10},
        {SEEK_SET, 150, 100, 100}, // the memory stream stops at its end
        {SEEK_SET, -1, AVERROR(EINVAL), 40},
        {SEEK_CUR, 5, 45, 45},
        {SEEK_CUR, -50, AVERROR(EINVAL), 40},
        {SEEK_CUR, max, AVERROR(EINVAL), 40},
        {SEEK_END, -10, 90, 90},
        {SEEK_END, 0, 100, 100},
        {AVSEEK_SIZE, 0, 100, 40},
        {AVSEEK_SIZE | AVSEEK_FORCE, 0, AVERROR(EINVAL), 40},
        {7, 0, AVERROR(EINVAL), 40},
    };
    Ref<MemoryStream> stream = hundredBytes();
    AvioSource source{stream.get(), nullptr};
    for (const Case& c : cases) {
        stream->seek(40);
        EXPECT_EQ(avioSeekCallback(&source, c.offset, c.whence), c.answer) << c.whence << " " << c.offset;
        EXPECT_EQ(stream->position(), c.position) << c.whence << " " << c.offset;
    }
}

TEST(AvioReadCallback, ReadsUpToTheEndThenAnswersEndOfFile) {
    Ref<MemoryStream> stream = hundredBytes();
    AvioSource source{stream.get(), nullptr};
    uint8_t buffer[16] = {};
    stream->seek(95);
    // Only 100 - 95 = 5 bytes are left of the 16 asked for; a short read is a success and gives
    // its count.
    EXPECT_EQ(avioReadCallback(&source, buffer, 16), 5);
    EXPECT_EQ(buffer[0], 95);
    EXPECT_EQ(buffer[4], 99);
    // FFmpeg 5 takes no 0 from a read: the end is AVERROR_EOF, however often it is asked.
    EXPECT_EQ(avioReadCallback(&source, buffer, 16), AVERROR_EOF);
    EXPECT_EQ(avioReadCallback(&source, buffer, 16), AVERROR_EOF);
    // An empty request is refused even at the end of the stream, so the length is checked before
    // the end.
    EXPECT_EQ(avioReadCallback(&source, buffer, 0), AVERROR(EINVAL));
}

TEST(AvioCallbacks, AStreamOfUnknownSizeHasNoEnd) {
    auto stream = makeRef<RaisingStream>(false);
    AvioSource source{stream.get(), nullptr};
    EXPECT_EQ(avioSeekCallback(&source, 0, AVSEEK_SIZE), AVERROR(ENOSYS));
    EXPECT_EQ(avioSeekCallback(&source, -4, SEEK_END), AVERROR(ENOSYS));
}

TEST(AvioCallbacks, AStreamThatRaisesGivesAnIoError) {
    auto stream = makeRef<RaisingStream>(false);
    AvioSource source{stream.get(), nullptr};
    uint8_t buffer[8];
    // No exception may cross FFmpeg's C frames, so the callback turns it into a code. An ordinary
    // stream error leaves no fault, and raising afterwards does nothing.
    EXPECT_EQ(avioReadCallback(&source, buffer, 8), AVERROR(EIO));
    EXPECT_EQ(avioSeekCallback(&source, 4, SEEK_SET), AVERROR(EIO));
    EXPECT_FALSE(source.fault);
    EXPECT_NO_THROW(raiseAvioFault(source));
}

TEST(AvioCallbacks, ABrokenContractIsRaisedAgainAfterFFmpeg) {
    auto stream = makeRef<RaisingStream>(true);
    AvioSource source{stream.get(), nullptr};
    uint8_t buffer[8];
    EXPECT_EQ(avioReadCallback(&source, buffer, 8), AVERROR(EIO));
    EXPECT_TRUE(source.fault);
    // Raising also clears the fault, so the second call below finds nothing and the same error is
    // not reported twice.
    EXPECT_ASSERTION(raiseAvioFault(source), "broken contract in a stream");
    EXPECT_FALSE(source.fault);
    EXPECT_NO_THROW(raiseAvioFault(source));
}

} // namespace
} // namespace zt::test
