/*
 * Opens small clips through the demuxer and follows packets from the stream to the decoder and on
 * to frames, including the end of input, seeking and reset. The fixture opens a clip, makes a
 * decoder for one of its streams and enters it in the demuxer's reader, after which readPacket,
 * receiving frames and dropPacket repeat until ended. Seeking is also tested with a fake
 * av_seek_frame that records its arguments. The later tests cover container information, files
 * that name other files, unreadable input and streams that raise.
 */
#include "media/ffmpeg/media_demuxer.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/core/assert.h"
#include "foundation/text/utf16.h"
#include "media/ffmpeg/ffmpeg_entries.h"
#include "media/ffmpeg/media_availability.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// Decodes the reader's stream to the end as the video decoder does: every frame a packet gives,
// then the next packet. Returns the number of frames.
int32_t decodeToEnd(MediaDemuxer& demuxer) {
    const FFmpegEntryTable& ff = ffmpegEntryTable;
    AVFrame* frame = ff.av_frame_alloc();
    int32_t frames = 0;
    // A failed read does not end the loop, since only ended decides that. The limit of 1000 turns
    // an input that never ends into a failed count instead of a hanging test.
    for (int32_t reads = 0; !demuxer.ended() && reads < 1000; ++reads) {
        if (!demuxer.readPacket()) continue;
        while (ff.avcodec_receive_frame(demuxer.reader().codecContext, frame) == 0) ++frames;
        // Without this the next readPacket would answer with the same packet again. Nothing here
        // sends the packet to the decoder: readPacket has already done so through the reader's
        // codecContext.
        demuxer.dropPacket();
    }
    ff.av_frame_free(&frame);
    return frames;
}

class Demuxer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(isMediaAvailable()); }
    // Opens a clip and reads its stream of that index.
    void openClip(const String& name, int32_t streamIndex, DemuxerKind kind = DemuxerKind::plain) {
        // The qualification is needed: inside the class, plain openClip names this member and
        // hides the free function.
        stream = test::openClip(name);
        demuxer = MediaDemuxer::create(kind);
        ASSERT_TRUE(demuxer->open(stream.get(), name)) << utf16ToUtf8(demuxer->errorText());
        // The decoder is made from the stream's parameters in the format context, which exists
        // only after a successful open.
        decoder = std::make_unique<StreamDecoder>(demuxer->formatContext(), streamIndex);
        // The reader does not find its stream by itself. Until these three fields are set, the
        // demuxer does not know which packets to keep or which decoder to feed.
        demuxer->reader().opened = true;
        demuxer->reader().streamIndex = streamIndex;
        demuxer->reader().codecContext = decoder->context();
    }

    // Members are destroyed from the last to the first: the decoder, then the demuxer, then the
    // stream it reads from.
    Ref<Stream> stream;
    Ref<MediaDemuxer> demuxer;
    std::unique_ptr<StreamDecoder> decoder;
};

TEST_F(Demuxer, ClipsDecodeEveryFrameThroughTheEndSignal) {
    struct Case {
        const char16_t* name;
        AVCodecID codec;
    };
    const Case cases[] = {
        {u"clip_h264.mp4", AV_CODEC_ID_H264},
        {u"clip_vp9.webm", AV_CODEC_ID_VP9},
        {u"clip_mpeg4.avi", AV_CODEC_ID_MPEG4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        openClip(c.name, 0);
        EXPECT_EQ(demuxer->formatContext()->streams[0]->codecpar->codec_id, c.codec);
        EXPECT_EQ(decodeToEnd(*demuxer), 10);
        // The first end drained the decoder, the second ended the input.
        EXPECT_TRUE(demuxer->ended());
        EXPECT_TRUE(demuxer->readFailedOnce());
        // Once ended, reading keeps failing until a seek restarts the input.
        EXPECT_FALSE(demuxer->readPacket());
        // The next openClip replaces the demuxer, so the decoder made from the old one's format
        // context goes first.
        decoder.reset();
    }
}

TEST_F(Demuxer, AShortFilesFirstReadIsNotStuckAtItsEnd) {
    // The whole clip is shorter than FFmpeg's probe: probing read to its end.
    openClip(u"clip_h264.mp4", 0);
    EXPECT_LT(stream->size(), 5000);
    // FFmpeg sets eof_reached when a read meets the end. Left set after probing, it could make the
    // first real read report the end although the packets have not been delivered.
    EXPECT_EQ(demuxer->formatContext()->pb->eof_reached, 0);
    ASSERT_TRUE(demuxer->readPacket());
    EXPECT_TRUE(demuxer->reader().hasPacket);
    EXPECT_EQ(demuxer->reader().packet->stream_index, 0);
    EXPECT_FALSE(demuxer->readFailedOnce());
    // A held packet is answered again until it is dropped.
    const int64_t position = demuxer->reader().packet->pos;
    EXPECT_TRUE(demuxer->readPacket());
    EXPECT_EQ(demuxer->reader().packet->pos, position);
}

TEST_F(Demuxer, TheDecoderIsDrainedWhenTheLastPacketIsAnotherStreams) {
    openClip(u"ends_on_audio.mkv", 0);
    ASSERT_EQ(demuxer->formatContext()->nb_streams, 2u);
    // The video decoder holds frames back for its B-frames: only the end signal gets them out.
    EXPECT_GT(decoder->context()->has_b_frames, 0);
    // If the demuxer signalled the end only after a packet of stream 0, the frames held back would
    // be lost and the count would be below 10.
    EXPECT_EQ(decodeToEnd(*demuxer), 10);
    EXPECT_TRUE(demuxer->ended());
}

TEST_F(Demuxer, AudioPacketsOfTheirStream) {
    // Stream 1 is the cover picture, so the file holds packets that must not reach the audio
    // decoder reading stream 0.
    openClip(u"tone_cover.mp3", 0);
    EXPECT_EQ(demuxer->formatContext()->streams[1]->disposition & AV_DISPOSITION_ATTACHED_PIC,
              AV_DISPOSITION_ATTACHED_PIC);
    EXPECT_GT(decodeToEnd(*demuxer), 10);
    EXPECT_TRUE(demuxer->ended());
}

TEST_F(Demuxer, SeekingBackRestartsTheInput) {
    openClip(u"clip_h264.mp4", 0);
    EXPECT_EQ(decodeToEnd(*demuxer), 10);
    // The first pass has drained the decoder, and a drained decoder gives no more frames until it
    // is flushed. The second count of 10 shows that seeking resets it along with the two end
    // flags.
    EXPECT_TRUE(demuxer->seek(decoder->context(), 0, 0, 0));
    EXPECT_FALSE(demuxer->ended());
    EXPECT_FALSE(demuxer->readFailedOnce());
    EXPECT_EQ(decodeToEnd(*demuxer), 10);
}

// What the fake av_seek_frame was asked, and what it answers.
struct SeekCall {
    int32_t streamIndex;
    int64_t timestamp;
    int flags;
};
// Global because FFmpeg's function signature leaves no room for a context pointer of the test;
// DemuxerSeek clears both before each test.
std::vector<SeekCall> seekCalls;
int seekAnswer = 0;
int fakeSeekFrame(AVFormatContext*, int streamIndex, int64_t timestamp, int flags) {
    seekCalls.push_back({streamIndex, timestamp, flags});
    return seekAnswer;
}

class DemuxerSeek : public Demuxer {
protected:
    void SetUp() override {
        // The base goes first, since it loads the libraries and so fills the table in which
        // av_seek_frame is then replaced.
        Demuxer::SetUp();
        seekCalls.clear();
        seekAnswer = 0;
        ffmpegEntryTable.av_seek_frame = fakeSeekFrame;
    }
    EntryTableScope entries;
};

TEST_F(DemuxerSeek, TimesAreScaledToTheStreamUnlessIndexMinusOneOrBytes) {
    openClip(u"clip_h264.mp4", 0);
    const AVRational timeBase = demuxer->formatContext()->streams[0]->time_base;
    // With a time base of 1/AV_TIME_BASE, scaled and unscaled times would be equal and the checks
    // below would prove nothing.
    ASSERT_NE(timeBase.den, AV_TIME_BASE);
    // The three calls cover the three cases: index -1 is in AV_TIME_BASE units already, index 0
    // needs the stream's units, and a byte position is no time at all. With a time base of
    // 1/12800, for example, one second would turn from 1'000'000 into 12800. A null decoder is
    // allowed.
    EXPECT_TRUE(demuxer->seek(nullptr, -1, 1'000'000, 0));
    EXPECT_TRUE(demuxer->seek(nullptr, 0, 1'000'000, 0));
    EXPECT_TRUE(demuxer->seek(nullptr, 0, 5000, AVSEEK_FLAG_BYTE));
    ASSERT_EQ(seekCalls.size(), 3u);
    EXPECT_EQ(seekCalls[0].streamIndex, -1);
    EXPECT_EQ(seekCalls[0].timestamp, 1'000'000);
    EXPECT_EQ(seekCalls[1].timestamp, ffmpegEntryTable.av_rescale_q(1'000'000, {1, AV_TIME_BASE}, timeBase));
    EXPECT_EQ(seekCalls[2].timestamp, 5000);
    // The flags only decide the scaling: FFmpeg is always asked for the key frame before.
    for (const SeekCall& call : seekCalls) EXPECT_EQ(call.flags, AVSEEK_FLAG_BACKWARD);
}

TEST_F(DemuxerSeek, OnlyAudioTriesAgainForAnyFrame) {
    seekAnswer = AVERROR(EPERM);
    for (DemuxerKind kind : {DemuxerKind::video, DemuxerKind::audio}) {
        openClip(u"clip_h264.mp4", 0, kind);
        // Makes the reader hold a packet, so that the check after the seek has something to lose.
        ASSERT_TRUE(demuxer->readPacket());
        // Only the calls of the seek below are to be counted, for each kind afresh.
        seekCalls.clear();
        LogRecorder log;
        EXPECT_FALSE(demuxer->seek(decoder->context(), 0, 200'000, 0));
        EXPECT_TRUE(log.logged(u"seek failed: Operation not permitted"));
        // Whatever the result, the held packet is given up.
        EXPECT_FALSE(demuxer->reader().hasPacket);
        if (kind == DemuxerKind::video) {
            ASSERT_EQ(seekCalls.size(), 1u);
        } else {
            ASSERT_EQ(seekCalls.size(), 2u);
            // The audio kind makes a second attempt that accepts any frame, not just a key frame.
            // It fails as well here, so the result is still false.
            EXPECT_EQ(seekCalls[1].flags, AVSEEK_FLAG_ANY);
        }
        // Goes before the next round's openClip replaces the demuxer whose format context it was
        // made from.
        decoder.reset();
    }
}

TEST_F(DemuxerSeek, AClosedDemuxerDoesNotSeek) {
    demuxer = MediaDemuxer::create();
    // Without an open input the call fails before it reaches av_seek_frame, so the fake records
    // nothing.
    EXPECT_FALSE(demuxer->seek(nullptr, -1, 0, 0));
    EXPECT_TRUE(seekCalls.empty());
}

TEST_F(Demuxer, StreamInfoOfTheContainer) {
    openClip(u"tone_cover.mp3", 0);
    MediaDemuxer::MediaInfo info;
    demuxer->readStreamInfo(info);
    // Times are in microseconds: anything from 0.4 to 0.6 seconds passes, as the length of an MP3
    // depends on whole frames and padding.
    EXPECT_NEAR(static_cast<double>(info.duration), 500'000.0, 100'000.0);
    EXPECT_GT(info.bitRate, 0);
    EXPECT_EQ(info.number1, 3); // "3/12"
    EXPECT_EQ(info.number2, 2);
    EXPECT_EQ(info.text1, u"Tone");
    EXPECT_EQ(info.text2, u"Test Pattern");
    EXPECT_EQ(info.text3, u"Fixtures");
    EXPECT_EQ(info.text4, u"2024");
    EXPECT_EQ(info.text5, u"440 Hz");
    EXPECT_EQ(info.text6, u"Test");

    openClip(u"clip_h264.mp4", 0);
    // The same info is filled again on purpose: number1 was 3 and text1 was "Tone", so values the
    // second clip lacks must be overwritten, not left over.
    demuxer->readStreamInfo(info);
    EXPECT_EQ(info.startTime, 0);
    // 400'000 microseconds over the clip's ten frames is 40 milliseconds a frame.
    EXPECT_EQ(info.duration, 400'000);
    EXPECT_EQ(info.number1, 0);
    EXPECT_EQ(info.text1, u"");
}

TEST_F(Demuxer, StreamInfoOfAClosedDemuxer) {
    demuxer = MediaDemuxer::create();
    MediaDemuxer::MediaInfo info;
    // A value other than the expected 0 shows that the field is really written when nothing is
    // open.
    info.bitRate = 7;
    demuxer->readStreamInfo(info);
    EXPECT_EQ(info.startTime, AV_NOPTS_VALUE);
    EXPECT_EQ(info.duration, -1);
    EXPECT_EQ(info.bitRate, 0);
}

TEST_F(Demuxer, ResettingTwiceAndTearingDownClosedAreHarmless) {
    MediaDemuxer::create().reset();
    demuxer = MediaDemuxer::create();
    demuxer->reset();
    demuxer->reset();
    EXPECT_FALSE(demuxer->isOpen());
    openClip(u"clip_vp9.webm", 0);
    // Leaves a packet held, so that the reset below has to give it up as well.
    ASSERT_TRUE(demuxer->readPacket());
    demuxer->reset();
    EXPECT_FALSE(demuxer->isOpen());
    EXPECT_FALSE(demuxer->reader().hasPacket);
    // The reader only borrows the decoder: reset forgets the pointer, while the context itself
    // still belongs to the fixture.
    EXPECT_EQ(demuxer->reader().codecContext, nullptr);
    EXPECT_FALSE(demuxer->reader().opened);
    demuxer->reset();
    EXPECT_FALSE(demuxer->readPacket());
}

TEST_F(Demuxer, FilesThatNameOtherFilesOpenNothing) {
    // Named by their place in the fixtures folder, the texts name a clip that is there to open.
    const String folder = utf8ToUtf16(ZT_MEDIA_FIXTURES);
    const String clip = folder + u"/clip_h264.mp4";
    struct Case {
        const char16_t* name;
        // The HLS demuxer asks through io_open; the concat demuxer opens by protocol, which the
        // empty whitelist refuses.
        bool throughIoOpen;
    };
    for (const Case& c : {Case{u"playlist.m3u8", true}, Case{u"list.ffconcat", false}}) {
        SCOPED_TRACE(utf16ToUtf8(c.name));
        LogRecorder log;
        stream = test::openClip(c.name);
        demuxer = MediaDemuxer::create();
        // The full path goes in as the name, so that a relative entry in the list leads to the
        // existing clip. Otherwise the open could fail merely because no such file exists.
        const bool opened = demuxer->open(stream.get(), folder + u"/" + c.name);
        // The named clip would have given a video stream.
        EXPECT_TRUE(!opened || demuxer->formatContext()->nb_streams == 0);
        // The log entry is expected only for the playlist; for the concat list its absence is
        // checked just as strictly.
        EXPECT_EQ(log.logged(u"refused to open a file named inside a media file: " + clip), c.throughIoOpen);
    }
}

TEST_F(Demuxer, NoProtocolIsAllowed) {
    openClip(u"clip_h264.mp4", 0);
    // Checked first so that a null list stops the test here instead of reaching the string
    // comparison.
    ASSERT_NE(demuxer->formatContext()->protocol_whitelist, nullptr);
    EXPECT_STREQ(demuxer->formatContext()->protocol_whitelist, "");
}

TEST_F(Demuxer, InputFFmpegCannotReadFailsWithItsName) {
    stream = MemoryStream::create();
    demuxer = MediaDemuxer::create();
    EXPECT_FALSE(demuxer->open(stream.get(), u"empty.mp4"));
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the name.
    EXPECT_EQ(demuxer->errorText().rfind(u"empty.mp4: ", 0), 0u);
    EXPECT_FALSE(demuxer->isOpen());

    Ref<MemoryStream> junk = MemoryStream::create();
    const uint8_t bytes[16] = {0x00, 0x00, 0x00, 0x10, 'f', 't', 'y', 'p'};
    junk->writeFrom(bytes, 15, 16);
    // Writing has moved the position to the end, and the demuxer reads from wherever the stream
    // stands.
    junk->seek(0);
    // This is the same demuxer whose first open failed, so a failure must leave it fit to be
    // opened again.
    EXPECT_FALSE(demuxer->open(junk.get(), u"cut.mp4"));
    EXPECT_FALSE(demuxer->errorText().empty());
    EXPECT_FALSE(demuxer->isOpen());
}

TEST_F(Demuxer, ABrokenContractInTheStreamReachesTheCaller) {
    // Every read breaks a contract of ours, inside FFmpeg's probing read.
    class BrokenStream : public MemoryStream {
    protected:
        int32_t readBytes(uint8_t*, int32_t, int32_t) override { ZT_FAIL("stream contract broken"); }
    };
    Ref<Stream> broken = Ref<Stream>::adopt(new BrokenStream);
    demuxer = MediaDemuxer::create();
    // The assertion is raised inside the read callback, below FFmpeg's own frames. It is kept
    // there, FFmpeg gets an error code, and open raises it again once FFmpeg has returned.
    EXPECT_ASSERTION(demuxer->open(broken.get(), u"clip.mp4"), "stream contract broken");
    // The exception left open halfway, so reset must cope with a demuxer that was only partly set
    // up.
    demuxer->reset();
    EXPECT_FALSE(demuxer->isOpen());
}

// Stands outside the Demuxer fixture, whose SetUp demands that FFmpeg is available. The loader
// here knows no library, and open reports that in errorText rather than raising.
TEST(DemuxerWithoutFFmpeg, OpeningFailsWhenTheLibrariesAreMissing) {
    host::FakeLibraryLoader loader;
    FFmpegSandbox sandbox(&loader);
    Ref<MediaDemuxer> demuxer = MediaDemuxer::create(DemuxerKind::video);
    Ref<MemoryStream> stream = MemoryStream::create();
    EXPECT_FALSE(demuxer->open(stream.get(), u"clip.mp4"));
    EXPECT_EQ(demuxer->errorText(), u"FFmpeg is not available: clip.mp4");
    demuxer->reset();
}

TEST(DemuxerContract, OpeningNeedsAStream) {
    Ref<MediaDemuxer> demuxer = MediaDemuxer::create();
    // A null stream is a mistake of the caller, so it is an assertion and not a false result with
    // an error text.
    EXPECT_ASSERTION(demuxer->open(nullptr, u"x"), "without a stream");
}

} // namespace
} // namespace zt::test
