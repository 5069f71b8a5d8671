/*
 * Checks how a stream's ticks become microseconds, on AVStream values filled by hand so that no
 * clip is opened. An unknown tick count goes in as AV_NOPTS_VALUE and must not come out as a real
 * time.
 */
#include "media/ffmpeg/stream_codec.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/media/media_fixtures.h"

namespace zt::test {
namespace {

TEST(StreamCodec, StreamTimesInMicroseconds) {
    ASSERT_TRUE(isMediaAvailable());
    AVStream stream{};
    // A tick lasts 1/44100 s, so 441 ticks are 10 ms and 22050 are half a second.
    stream.time_base = {1, 44100};
    stream.start_time = 441;
    stream.duration = 22050;
    StreamTimes times = readStreamTimes(&stream);
    EXPECT_EQ(times.startTime, 441);
    EXPECT_EQ(times.startTimeUs, 10'000);
    EXPECT_EQ(times.duration, 22050);
    EXPECT_EQ(times.durationUs, 500'000);
    // Timestamps count from the stream's start.
    EXPECT_EQ(streamTimeUs(&stream, 441 + 4410), 100'000);
    EXPECT_EQ(streamTimeUs(&stream, AV_NOPTS_VALUE), AV_NOPTS_VALUE);

    // Unknown times stay unknown.
    stream.start_time = AV_NOPTS_VALUE;
    stream.duration = AV_NOPTS_VALUE;
    times = readStreamTimes(&stream);
    EXPECT_EQ(times.startTime, AV_NOPTS_VALUE);
    // The microsecond fields mark the unknown with -1, the tick fields with AV_NOPTS_VALUE.
    EXPECT_EQ(times.startTimeUs, -1);
    EXPECT_EQ(times.durationUs, -1);
    // Without a start the timestamp counts from zero: 4410 / 44100 s.
    EXPECT_EQ(streamTimeUs(&stream, 4410), 100'000);
}

TEST(StreamCodec, ATimeBaseWithoutDenominatorIsMendedInTheStream) {
    ASSERT_TRUE(isMediaAvailable());
    struct Case {
        AVRational base;
        AVRational mended;
    };
    for (const Case& c : {Case{{3, 0}, {3, 3}}, Case{{0, 0}, {0, 1}}}) {
        AVStream stream{};
        stream.time_base = c.base;
        stream.start_time = 5;
        stream.duration = AV_NOPTS_VALUE;
        // Called for its side effect of writing the mended base back into the stream.
        readStreamTimes(&stream);
        EXPECT_EQ(stream.time_base.num, c.mended.num);
        EXPECT_EQ(stream.time_base.den, c.mended.den);
    }
}

TEST(StreamCodec, ADifferenceThatDoesNotFitIsNoTime) {
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(timeDifference(10, 3), 7);
    // One below the smallest int64_t.
    EXPECT_EQ(timeDifference(-most, 2), AV_NOPTS_VALUE);
    AVStream stream{};
    stream.time_base = {1, 1000};
    stream.start_time = -10;
    EXPECT_EQ(streamTimeUs(&stream, most), AV_NOPTS_VALUE);
}

} // namespace
} // namespace zt::test
