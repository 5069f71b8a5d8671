/*
 * Feeds the format probe WAV and MP3 sources, built byte by byte in memory or written by an
 * encoder, and compares the record it fills with values worked out by hand. Built sources go
 * through the fixture's probe(), which wraps the bytes in a stream and leaves the result in the
 * shared info, so expectations have to follow the call they belong to. The fallback hook is global
 * state: the fixture clears it before a test and restores it after, so false means the probe
 * itself declined. Tests about the fallback first call claimEverything(), which makes later
 * refusals come back as claimed.
 */
#include "media/audio/format/audio_format_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"

#include "tests/media/audio/audio_fixtures.h"
#include "tests/media/media_fixtures.h"
#include "tests/support/test_main.h"

namespace zt::test {
namespace {

// Records the fallback probe's calls: the stream's position then, and claims every source.
struct FallbackLog {
    int calls = 0;
    // -1 is no stream position, so it shows that the fallback has not run.
    int64_t position = -1;
};
// The hook's lambda captures nothing and reaches the running test's log through this pointer. It
// is set by claimEverything() and cleared in TearDown().
FallbackLog* fallbackLog = nullptr;

class AudioProbe : public ::testing::Test {
protected:
    // The probes here run without the decoders' fallback, which is put back afterwards.
    void SetUp() override { savedHook = std::exchange(fallbackProbeHook, nullptr); }
    // The saved hook goes back first, so no installed hook still uses the log when the pointer is
    // cleared. The log is a member of the fixture and dies with it.
    void TearDown() override {
        fallbackProbeHook = savedHook;
        fallbackLog = nullptr;
    }
    // Sets a fallback that claims every source as FFmpeg's.
    void claimEverything() {
        fallbackLog = &fallback;
        fallbackProbeHook = [](Stream* source, const String&, AudioFormatInfo& found) {
            ++fallbackLog->calls;
            fallbackLog->position = source->position();
            found.typeCode = audioTypeFFmpeg;
            return true;
        };
    }
    // The stream is kept in the fixture so that it outlives the call. A second call replaces both
    // the stream and the result of the first.
    bool probe(const Bytes& bytes, const String& extension = u".wav") {
        stream = streamOf(bytes);
        return probeAudioFormat(stream.get(), extension, info);
    }
    FallbackProbeHook savedHook = nullptr;
    FallbackLog fallback;
    Ref<MemoryStream> stream;
    AudioFormatInfo info{};
};

Bytes silence(std::size_t n) {
    return Bytes(n, 0);
}

TEST_F(AudioProbe, ChunksBeforeAndAfterFmtAreWalkedOver) {
    // 176400 bytes of data at 176400 bytes a second make the 1000 ms expected below.
    const Bytes file = riffWave(
        {chunk("LIST", Bytes(26, 'x')), cdFmtChunk(), chunk("fact", Bytes(4, 1)), chunk("data", silence(176400))});
    ASSERT_TRUE(probe(file));
    EXPECT_EQ(info.typeCode, audioTypePcmWav);
    // RIFF header 12, LIST 8 + 26, fmt 8 + 16, fact 8 + 4, data header 8.
    EXPECT_EQ(info.dataOffset, 12u + 34 + 24 + 12 + 8);
    EXPECT_EQ(info.dataSize, 176400u);
    EXPECT_EQ(info.durationMs, 1000u);
    EXPECT_EQ(info.waveFormat.formatTag, 1);
    EXPECT_EQ(info.waveFormat.channels, 2);
    EXPECT_EQ(info.waveFormat.samplesPerSec, 44100u);
    EXPECT_EQ(info.waveFormat.avgBytesPerSec, 176400u);
    EXPECT_EQ(info.waveFormat.blockAlign, 4);
    EXPECT_EQ(info.waveFormat.bitsPerSample, 16);
    EXPECT_EQ(info.waveFormat.extraSize, 0);
}

TEST_F(AudioProbe, AnOddChunkIsFollowedWithoutAPadByte) {
    // The data chunk header starts right after the 3 bytes of the odd chunk.
    const Bytes file = riffWave({cdFmtChunk(), chunk("odd ", {1, 2, 3}), chunk("data", silence(400))});
    ASSERT_TRUE(probe(file));
    EXPECT_EQ(info.dataOffset, 12u + 24 + 11 + 8);
    EXPECT_EQ(info.durationMs, 2u);
}

TEST_F(AudioProbe, FloatAndWideIntegerWavs) {
    // The format tag, 3 for float and 1 for integer, decides the type, while the width is reported
    // as the file states it. The data is a single block in these three files.
    ASSERT_TRUE(probe(riffWave({chunk("fmt ", fmtFields(3, 2, 48000, 384000, 8, 32)), chunk("data", silence(8))})));
    EXPECT_EQ(info.typeCode, audioTypeFloatWav);
    ASSERT_TRUE(probe(riffWave({chunk("fmt ", fmtFields(1, 2, 48000, 288000, 6, 24)), chunk("data", silence(6))})));
    EXPECT_EQ(info.typeCode, audioTypePcmWav);
    EXPECT_EQ(info.waveFormat.bitsPerSample, 24);
    ASSERT_TRUE(probe(riffWave({chunk("fmt ", fmtFields(1, 1, 8000, 32000, 4, 32)), chunk("data", silence(4))})));
    EXPECT_EQ(info.waveFormat.bitsPerSample, 32);
}

TEST_F(AudioProbe, AnAdpcmFmtCarriesItsExtension) {
    Bytes fmt = fmtFields(2, 1, 22050, 11155, 512, 4);
    // The size of the extension follows the 16 common bytes, then the extension itself: 16 + 2 +
    // 32 = 50. Its bytes count up from 1, so a copy that starts at the wrong place or stops early
    // shows.
    put16(fmt, 32);
    for (uint8_t i = 1; i <= 32; ++i) fmt.push_back(i);
    ASSERT_EQ(fmt.size(), 50u);
    ASSERT_TRUE(probe(riffWave({chunk("fmt ", fmt), chunk("data", silence(1024))})));
    EXPECT_EQ(info.typeCode, audioTypeAdpcmWav);
    EXPECT_EQ(info.waveFormat.extraSize, 32);
    EXPECT_EQ(info.waveFormat.bitsPerSample, 4);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(info.extension[i], i + 1);
    EXPECT_EQ(info.dataOffset, 12u + 58 + 8);
    EXPECT_EQ(info.dataSize, 1024u);
}

TEST_F(AudioProbe, AHugeChunkSizeDoesNotWalkBack) {
    // 0xFFFFFFF8 would be -8 in 32 bits and lead back onto the chunk itself.
    Bytes huge;
    putText(huge, "junk");
    put32(huge, 0xFFFFFFF8);
    Bytes file = riffWave({cdFmtChunk(), chunk("data", silence(16))});
    // The chunk goes in right after the 12-byte RIFF header. Its own header ends at 20, and 20 - 8
    // is 12 again, so a walk in 32 bits would read the same chunk forever.
    file.insert(file.begin() + 12, huge.begin(), huge.end());
    EXPECT_FALSE(probe(file));
    claimEverything();
    stream = streamOf(file);
    stream->seek(5);
    EXPECT_TRUE(probeAudioFormat(stream.get(), u".wav", info));
    EXPECT_EQ(fallback.calls, 1);
    // The fallback starts where the stream was, with a clean record but for what it set.
    EXPECT_EQ(fallback.position, 5);
    EXPECT_EQ(info.typeCode, audioTypeFFmpeg);
    EXPECT_EQ(info.dataOffset, 0u);
}

TEST_F(AudioProbe, FieldsThatWouldBreakThePlayerAreRefused) {
    struct Case {
        const char* what;
        Bytes fmt;
    };
    // The limits are met closely. 49 Hz of 16-bit mono is 98 bytes a second, just under 100. The
    // byte rate 0x20000004 is 4 above 2^29. The float case states 0x40000020, and half of that,
    // the rate in 16-bit samples, is 0x20000010, still above 2^29.
    const Case cases[] = {
        {"no channels", fmtFields(1, 0, 44100, 176400, 4, 16)},
        {"sample rate 0", fmtFields(1, 2, 0, 176400, 4, 16)},
        {"byte rate 0", fmtFields(1, 2, 44100, 0, 4, 16)},
        {"block align 0", fmtFields(1, 2, 44100, 176400, 0, 16)},
        {"12-bit PCM", fmtFields(1, 2, 44100, 132300, 3, 12)},
        {"64-bit PCM", fmtFields(1, 2, 44100, 705600, 16, 64)},
        {"64-bit float", fmtFields(3, 2, 44100, 705600, 16, 64)},
        {"played below 100 bytes a second", fmtFields(1, 1, 49, 98, 2, 16)},
        {"played above 2^29 bytes a second", fmtFields(1, 2, 0x8000000, 0x20000004, 4, 16)},
        {"converted above 2^29 bytes a second", fmtFields(3, 8, 0x2000001, 0x40000020, 32, 32)},
        {"an unsupported tag", fmtFields(0x11, 2, 44100, 88200, 2048, 4)},
    };
    for (const Case& c : cases) {
        const Bytes file = riffWave({chunk("fmt ", c.fmt), chunk("data", silence(64))});
        EXPECT_FALSE(probe(file)) << c.what;
    }
    // A refused fmt chunk is not the end of the matter: with a fallback installed, the same file
    // is offered to it.
    claimEverything();
    EXPECT_TRUE(probe(riffWave({chunk("fmt ", cases[0].fmt), chunk("data", silence(64))})));
    EXPECT_EQ(fallback.calls, 1);
}

TEST_F(AudioProbe, AFileCutShortAnywhereBeforeItsDataIsRefused) {
    const Bytes file =
        riffWave({chunk("LIST", Bytes(9, 'x')), cdFmtChunk(), chunk("fact", Bytes(4, 1)), chunk("data", silence(40))});
    // The headers take 12 + 17 + 24 + 12 + 8 = 73 bytes. A cut at 72 loses the last byte of the
    // data header and is refused; a cut at 73 leaves no sound at all but is accepted, as is any
    // longer one.
    const std::size_t dataStart = file.size() - 40;
    for (std::size_t n = 0; n <= file.size(); ++n) {
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(probe(cut), n >= dataStart) << n << " bytes";
    }
}

TEST_F(AudioProbe, NonRiffSourcesGoToTheMp3ProbeOrTheFallback) {
    EXPECT_FALSE(probeAudioFormat(nullptr, u".wav", info));
    EXPECT_FALSE(probe(silence(64), u".ogg"));
    claimEverything();
    EXPECT_TRUE(probe(silence(64), u".ogg"));
    EXPECT_EQ(fallback.calls, 1);
    // An MP3 extension does not fall back.
    EXPECT_FALSE(probe(silence(64), u".MP3"));
    EXPECT_EQ(fallback.calls, 1);
}

TEST_F(AudioProbe, AFailingStreamIsNotPlayable) {
    Ref<RaisingStream> failing = makeRef<RaisingStream>(false);
    // An exception that got out of the probe would fail the test as well, so the failure has to
    // come back as false.
    EXPECT_FALSE(probeAudioFormat(failing.get(), u".wav", info));
}

// Two MPEG-1 Layer III frames of 128 kbit/s at 44.1 kHz.
Bytes twoFrames() {
    // Two frames are the least the probe accepts, since a header counts when its frame length
    // leads to another header. The length is 144 * 128000 / 44100, cut to 417 bytes.
    return repeated(mp3Frame(mpeg1Layer3Header, mpeg1Layer3FrameBytes), 2);
}

TEST_F(AudioProbe, Mp3AfterAnId3v2Tag) {
    // The tag's size has 7 bits in each byte: 0x1F * 128 + 0x76 = 4086. With the 10 bytes of the
    // tag header, the audio starts at 4096.
    Bytes file = {'I', 'D', '3', 4, 0, 0, 0, 0, 0x1F, 0x76};
    file.resize(4096, 0);
    putBytes(file, twoFrames());
    ASSERT_TRUE(probe(file, u".mp3"));
    EXPECT_EQ(info.typeCode, audioTypeMp3);
    EXPECT_EQ(info.dataOffset, 4096u);
    EXPECT_EQ(info.dataSize, 2 * mpeg1Layer3FrameBytes);
    EXPECT_EQ(info.frameLength, mpeg1Layer3FrameBytes);
    EXPECT_EQ(info.embedded, 0u);
    EXPECT_FALSE(info.hasVbrHeader());
    // 16-bit PCM at the frame's rate and channel count.
    EXPECT_EQ(info.waveFormat.formatTag, 1);
    EXPECT_EQ(info.waveFormat.channels, 2);
    EXPECT_EQ(info.waveFormat.samplesPerSec, 44100u);
    EXPECT_EQ(info.waveFormat.bitsPerSample, 16);
    EXPECT_EQ(info.waveFormat.blockAlign, 4);
    EXPECT_EQ(info.waveFormat.avgBytesPerSec, 176400u);
}

TEST_F(AudioProbe, AFalseSyncIsSkippedByteByByte) {
    // A valid-looking header at 0 whose frame length does not lead to another header, then a
    // second one at 3, then the real frames at 100.
    Bytes file = mp3Frame(mpeg1Layer3Header, 3);
    putBytes(file, mp3Frame(mpeg1Layer3Header, 97));
    putBytes(file, twoFrames());
    ASSERT_TRUE(probe(file, u".mp3"));
    EXPECT_EQ(info.dataOffset, 100u);
    EXPECT_EQ(info.dataSize, file.size() - 100);
}

TEST_F(AudioProbe, AConstantRateFileLastsItsBytesOverItsRate) {
    Bytes file = twoFrames();
    // 128 kbit/s is 16000 bytes a second, so 1600000 bytes last 100 s. The zeros after the two
    // frames count too: the length comes from the size, not from counting frames.
    file.resize(1600000, 0);
    ASSERT_TRUE(probe(file, u".mp3"));
    EXPECT_EQ(info.durationMs, 100000u);
    EXPECT_EQ(info.wholeFileDurationMs, 100000u);
    EXPECT_DOUBLE_EQ(info.msPerFrame, 100000.0 / 1600000 * 417);
}

TEST_F(AudioProbe, AnId3v1TagIsNotAudio) {
    Bytes file = twoFrames();
    file.resize(16000, 0);
    Bytes tag(128, 0);
    std::memcpy(tag.data(), "TAG", 3);
    // The tag is the last 128 bytes. Without it 16000 bytes last 1000 ms; with it 16128 bytes last
    // 1008 ms.
    putBytes(file, tag);
    ASSERT_TRUE(probe(file, u".mp3"));
    EXPECT_EQ(info.dataSize, 16000u);
    EXPECT_EQ(info.durationMs, 1000u);
    // The whole file counts the tag.
    EXPECT_EQ(info.wholeFileDurationMs, 1008u);
}

TEST_F(AudioProbe, AXingHeaderGivesTheFrameCount) {
    Bytes first = mp3Frame(mpeg1Layer3Header, mpeg1Layer3FrameBytes);
    Bytes xing;
    putText(xing, "Xing");
    // The flags 3 announce the two fields that follow, the frame count and the byte count.
    put32BigEndian(xing, 3);
    put32BigEndian(xing, 1000);
    put32BigEndian(xing, 417000);
    // In an MPEG-1 stereo frame the header sits after 4 bytes of frame header and 32 of side
    // information. Its 1000 frames outweigh the two the file really holds, which would last 52 ms
    // by their size.
    std::copy(xing.begin(), xing.end(), first.begin() + 36);
    Bytes file = first;
    putBytes(file, mp3Frame(mpeg1Layer3Header, mpeg1Layer3FrameBytes));
    ASSERT_TRUE(probe(file, u".mp3"));
    // round(1000 * 1152 / 44100 * 1000)
    EXPECT_EQ(info.durationMs, 26122u);
    EXPECT_EQ(info.wholeFileDurationMs, 26122u);
    EXPECT_TRUE(info.hasVbrHeader());
    EXPECT_DOUBLE_EQ(info.msPerFrame, 26.122);
}

TEST_F(AudioProbe, AVbriHeaderGivesTheFrameCount) {
    // MPEG-1 mono: the header sits at 21.
    const uint8_t mono[4] = {0xFF, 0xFB, 0x90, 0xC0};
    Bytes first = mp3Frame(mono, mpeg1Layer3FrameBytes);
    Bytes vbri;
    putText(vbri, "VBRI");
    put16(vbri, 0x0100);
    put16(vbri, 0);
    put16(vbri, 0);
    // Here the byte count comes before the frame count, the other way round from Xing. 500 frames
    // of 1152 samples at 44.1 kHz are 13061 ms; taking the fields in the wrong order would give a
    // far longer time.
    put32BigEndian(vbri, 417000);
    put32BigEndian(vbri, 500);
    std::copy(vbri.begin(), vbri.end(), first.begin() + 21);
    Bytes file = first;
    putBytes(file, mp3Frame(mono, mpeg1Layer3FrameBytes));
    ASSERT_TRUE(probe(file, u".mpga"));
    EXPECT_EQ(info.durationMs, 13061u);
    EXPECT_EQ(info.waveFormat.channels, 1);
    EXPECT_TRUE(info.hasVbrHeader());
}

TEST_F(AudioProbe, Mp3WithoutTwoFramesIsRefused) {
    // The three sources are a frame with no second header after it, two bytes that cannot hold a
    // 4-byte header, and an empty stream.
    EXPECT_FALSE(probe(mp3Frame(mpeg1Layer3Header, mpeg1Layer3FrameBytes), u".mp3"));
    EXPECT_FALSE(probe(Bytes{0xFF, 0xFB}, u".mp2"));
    EXPECT_FALSE(probe({}, u".mp3"));
}

TEST_F(AudioProbe, Mp3InsideWav) {
    struct Case {
        uint32_t bytesPerSecond;
        uint32_t durationMs;
    };
    // 16000 bytes a second is 128 kbit/s; 100 would be 0 kbit/s, so the frame's 128 stands in.
    for (const Case c : {Case{16000, 52}, Case{100, 52}, Case{8000, 104}}) {
        const Bytes file =
            riffWave({chunk("fmt ", fmtFields(0x55, 2, 44100, c.bytesPerSecond, 1, 0)), chunk("data", twoFrames())});
        ASSERT_TRUE(probe(file)) << c.bytesPerSecond;
        EXPECT_EQ(info.typeCode, audioTypeMp3);
        EXPECT_EQ(info.embedded, 1u);
        EXPECT_EQ(info.dataOffset, 12u + 24 + 8);
        EXPECT_EQ(info.dataSize, 2 * mpeg1Layer3FrameBytes);
        EXPECT_EQ(info.durationMs, c.durationMs) << c.bytesPerSecond;
    }
}

// The files of fixtures/make_fixtures.sh, as the tool writes them: 0.1 s of tone at 16 kHz, mono.
TEST_F(AudioProbe, FilesTheEncoderWrote) {
    struct Case {
        const char16_t* name;
        uint8_t typeCode;
        uint32_t dataOffset;
        uint32_t dataSize;
        uint32_t durationMs;
    };
    // MP3 at 32 kbit/s: five frames of 144 bytes, encoder delay included, last 180 ms.
    const Case cases[] = {
        {u"tone_pcm_s16le.wav", audioTypePcmWav, 44, 3200, 100},
        {u"tone_adpcm_ms.wav", audioTypeAdpcmWav, 90, 1024, 64},
        {u"tone_mp3.wav", audioTypeMp3, 70, 720, 180},
        {u"tone_plain.mp3", audioTypeMp3, 0, 720, 180},
    };
    for (const Case& c : cases) {
        Ref<Stream> clip = openClip(c.name);
        ASSERT_TRUE(clip);
        ASSERT_TRUE(probeAudioFormat(clip.get(), extractFileExt(c.name), info)) << utf16ToUtf8(c.name);
        EXPECT_EQ(info.typeCode, c.typeCode) << utf16ToUtf8(c.name);
        EXPECT_EQ(info.dataOffset, c.dataOffset) << utf16ToUtf8(c.name);
        EXPECT_EQ(info.dataSize, c.dataSize) << utf16ToUtf8(c.name);
        EXPECT_EQ(info.durationMs, c.durationMs) << utf16ToUtf8(c.name);
        EXPECT_EQ(info.waveFormat.samplesPerSec, 16000u) << utf16ToUtf8(c.name);
        EXPECT_EQ(info.waveFormat.channels, 1) << utf16ToUtf8(c.name);
    }
    // The extensible fmt chunk is not read here.
    Ref<Stream> wide = openClip(u"tone_pcm_s24le.wav");
    EXPECT_FALSE(probeAudioFormat(wide.get(), u".wav", info));
    // The first probe of this clip ran with no hook installed, so the count below is of the second
    // one alone.
    claimEverything();
    EXPECT_TRUE(probeAudioFormat(wide.get(), u".wav", info));
    EXPECT_EQ(fallback.calls, 1);
}

TEST_F(AudioProbe, AnEncoderWrittenId3v2TagIsSkipped) {
    Ref<Stream> clip = openClip(u"tone_cover.mp3");
    ASSERT_TRUE(probeAudioFormat(clip.get(), u".mp3", info));
    EXPECT_EQ(info.typeCode, audioTypeMp3);
    // The offset belongs to this very clip: making it again with another cover or other tag text
    // moves it.
    EXPECT_EQ(info.dataOffset, 659u);
}

} // namespace
} // namespace zt::test
