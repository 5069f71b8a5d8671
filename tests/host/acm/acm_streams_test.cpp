/*
 * Checks the stream calls of an audio converter that turns ADPCM into 16-bit PCM of the same rate
 * and channel count. A stream is opened for a pair of formats and asked for buffer sizes; headers
 * are then prepared, converted and unprepared on it before it is closed. The tests follow the
 * status bits and used lengths through that order, and the error codes when a step is left out or
 * given other buffers, lengths, flags or handles. Most share a fixture that opens a mono stream,
 * and the last one watches conversions through a recorder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/acm/acm.h"
#include "host/acm/acm_recorder.h"
#include "tests/host/acm/adpcm_format.h"

namespace host::test {
namespace {

// The pointer leads into the caller's record, which must stay alive and whole during the call:
// open also looks at fields outside the WAVEFORMATEX, as the damaged copy below shows.
const WAVEFORMATEX* source(const AdpcmFormat& f) {
    return &f.format;
}

TEST(AcmStreamOpen, OnlyAdpcmToMatchingSixteenBitPcm) {
    const AdpcmFormat adpcm = adpcmFormat(2, 512);
    const WAVEFORMATEX pcm = pcmFor(adpcm);
    HACMSTREAM stream = nullptr;
    ASSERT_EQ(acmStreamOpen(&stream, nullptr, source(adpcm), &pcm, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR);

    struct Case {
        const char* what;
        std::function<void(WAVEFORMATEX&)> change;
    };
    const Case destinations[] = {
        {"8 bits", [](WAVEFORMATEX& d) { d.wBitsPerSample = 8; }},
        {"another rate",
         [](WAVEFORMATEX& d) {
             // The byte rate follows the new rate, 16000 frames of 4 bytes, so the record agrees
             // with itself and is refused only for not matching the source.
             d.nSamplesPerSec = 16000;
             d.nAvgBytesPerSec = 64000;
         }},
        {"one channel",
         [](WAVEFORMATEX& d) {
             // Frame size and byte rate are changed along with the channel count, again to leave a
             // consistent record that merely differs from the source.
             d.nChannels = 1;
             d.nBlockAlign = 2;
             d.nAvgBytesPerSec = 16000;
         }},
        {"a block align that is not the frame's", [](WAVEFORMATEX& d) { d.nBlockAlign = 8; }},
        {"a byte rate that is not the frames'", [](WAVEFORMATEX& d) { d.nAvgBytesPerSec = 1; }},
        {"not PCM", [](WAVEFORMATEX& d) { d.wFormatTag = 3; }},
    };
    for (const Case& c : destinations) {
        SCOPED_TRACE(c.what);
        WAVEFORMATEX destination = pcmFor(adpcm);
        c.change(destination);
        // Starts as something other than null, to show that a failed open clears the handle.
        stream = reinterpret_cast<HACMSTREAM>(1);
        EXPECT_EQ(acmStreamOpen(&stream, nullptr, source(adpcm), &destination, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
        EXPECT_EQ(stream, nullptr);
    }
    // PCM to PCM, a damaged extension, a filter: nothing this codec does.
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &pcm, &pcm, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    AdpcmFormat damaged = adpcm;
    // Only this field differs from the format that opened above, and that is enough for a refusal.
    damaged.pairs = 2;
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, source(damaged), &pcm, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    // The PCM record merely lends its address; a filter that is not null gets the open refused.
    const auto* filter = reinterpret_cast<const WAVEFILTER*>(&pcm);
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, source(adpcm), &pcm, filter, 0, 0, 0), ACMERR_NOTPOSSIBLE);
    // No driver, flag or missing record is taken.
    int driver = 0;
    // Each of these four calls has one wrong argument, and the code tells which kind it was:
    // handle, flag or parameter.
    EXPECT_EQ(acmStreamOpen(&stream, &driver, source(adpcm), &pcm, nullptr, 0, 0, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, source(adpcm), &pcm, nullptr, 0, 0, 2), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, nullptr, &pcm, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, source(adpcm), &pcm, nullptr, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(stream, nullptr);
}

// Opens a stream before each test and closes it afterwards. That close must succeed, so a test
// that needs a closed stream opens another one.
class AcmStreams : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(acmStreamOpen(&stream, nullptr, source(adpcm), &pcm, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    }
    void TearDown() override { EXPECT_EQ(acmStreamClose(stream, 0), MMSYSERR_NOERROR); }

    // Points a header at the two buffers without copying them, so they must outlive it and not be
    // resized while it is in use. The status starts at zero, which means not prepared.
    ACMSTREAMHEADER header(std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof(h);
        h.pbSrc = from.data();
        h.cbSrcLength = static_cast<DWORD>(from.size());
        h.pbDst = to.data();
        h.cbDstLength = static_cast<DWORD>(to.size());
        return h;
    }

    // Mono blocks of 256 bytes, 500 samples (1000 bytes) each.
    AdpcmFormat adpcm = adpcmFormat(1, 256);
    // Derived from adpcm, which therefore has to be declared first.
    WAVEFORMATEX pcm = pcmFor(adpcm);
    HACMSTREAM stream = nullptr;
};

TEST_F(AcmStreams, SizesCountWholeBlocks) {
    DWORD bytes = 1;
    // 1023 bytes hold 3 whole blocks, giving 3 * 1000 = 3000 bytes; the 255 left over count for
    // nothing.
    EXPECT_EQ(acmStreamSize(stream, 3 * 256 + 255, &bytes, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(bytes, 3000u);
    // 2999 bytes have room for 2 decoded blocks, which take 2 * 256 = 512 bytes of source.
    EXPECT_EQ(acmStreamSize(stream, 2999, &bytes, ACM_STREAMSIZEF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(bytes, 512u);
    // One byte short of a block is an error rather than a size of 0, and the 512 left from the
    // previous call is overwritten with 0.
    EXPECT_EQ(acmStreamSize(stream, 255, &bytes, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(acmStreamSize(stream, 999, &bytes, ACM_STREAMSIZEF_DESTINATION), ACMERR_NOTPOSSIBLE);
    EXPECT_EQ(acmStreamSize(stream, 256, &bytes, 2), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmStreamSize(stream, 256, &bytes, 0x10), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmStreamSize(stream, 256, nullptr, ACM_STREAMSIZEF_SOURCE), MMSYSERR_INVALPARAM);
    // A count whose output would not fit 32 bits.
    EXPECT_EQ(acmStreamSize(stream, 0xFFFFFFFF, &bytes, ACM_STREAMSIZEF_SOURCE), ACMERR_NOTPOSSIBLE);
}

TEST_F(AcmStreams, HeadersArePreparedConvertedAndUnprepared) {
    std::vector<uint8_t> from(2 * 256 + 100, 0x31);
    // The first byte of a mono ADPCM block picks its coefficient pair, and the filler 0x31, or 49,
    // would be too high for that.
    from[0] = from[256] = 0;
    // The filler marks where writing stops: after two blocks, byte 2000 must still hold it.
    std::vector<uint8_t> to(4000, 0xEE);
    ACMSTREAMHEADER h = header(from, to);
    EXPECT_EQ(acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_BLOCKALIGN), ACMERR_UNPREPARED);
    ASSERT_EQ(acmStreamPrepareHeader(stream, &h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(h.fdwStatus, ACMSTREAMHEADER_STATUSF_PREPARED);
    // Preparing a prepared header again succeeds.
    EXPECT_EQ(acmStreamPrepareHeader(stream, &h, 0), MMSYSERR_NOERROR);

    // Two whole blocks; the partial third is left.
    ASSERT_EQ(acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
    EXPECT_EQ(h.fdwStatus, ACMSTREAMHEADER_STATUSF_PREPARED | ACMSTREAMHEADER_STATUSF_DONE);
    EXPECT_EQ(h.cbSrcLengthUsed, 512u);
    EXPECT_EQ(h.cbDstLengthUsed, 2000u);
    EXPECT_EQ(to[2000], 0xEE);
    // A destination too small for a block converts nothing.
    h.cbDstLength = 999;
    // 999 is one byte short of a decoded block. The call still succeeds, so only the used lengths
    // tell a caller that nothing was converted.
    ASSERT_EQ(acmStreamConvert(stream, &h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(h.cbSrcLengthUsed, 0u);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    // Unpreparing takes the lengths it was prepared with.
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), MMSYSERR_INVALPARAM);
    h.cbDstLength = 4000;
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), MMSYSERR_NOERROR);
    // Unpreparing takes away the prepared bit and leaves the done bit from the conversion.
    EXPECT_EQ(h.fdwStatus, ACMSTREAMHEADER_STATUSF_DONE);
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), ACMERR_UNPREPARED);
    EXPECT_EQ(acmStreamConvert(stream, &h, 0), ACMERR_UNPREPARED);
}

TEST_F(AcmStreams, HeadersAreCheckedBeforeUse) {
    std::vector<uint8_t> from(256);
    std::vector<uint8_t> to(1000);
    ACMSTREAMHEADER h = header(from, to);
    // Only the size differs from the header that is accepted further down, so it alone causes the
    // refusal.
    h.cbStruct = 92;
    EXPECT_EQ(acmStreamPrepareHeader(stream, &h, 0), MMSYSERR_INVALPARAM);
    h = header(from, to);
    h.pbDst = nullptr;
    EXPECT_EQ(acmStreamPrepareHeader(stream, &h, 0), MMSYSERR_INVALPARAM);
    h = header(from, to);
    EXPECT_EQ(acmStreamPrepareHeader(stream, &h, 1), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmStreamPrepareHeader(stream, nullptr, 0), MMSYSERR_INVALPARAM);
    ASSERT_EQ(acmStreamPrepareHeader(stream, &h, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(acmStreamConvert(stream, &h, 0x100), MMSYSERR_INVALFLAG);
    // Longer than prepared, or other buffers: refused.
    h.cbSrcLength = 257;
    EXPECT_EQ(acmStreamConvert(stream, &h, 0), MMSYSERR_INVALPARAM);
    // Each changed field is put back before the next is tried, so every refusal has a single
    // cause.
    h.cbSrcLength = 256;
    h.pbSrc = to.data();
    EXPECT_EQ(acmStreamConvert(stream, &h, 0), MMSYSERR_INVALPARAM);
    h.pbSrc = from.data();
    // Prepared for one stream, used on another.
    HACMSTREAM other = nullptr;
    ASSERT_EQ(acmStreamOpen(&other, nullptr, source(adpcm), &pcm, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    // The other stream has the same formats, but a header belongs to the stream that prepared it.
    EXPECT_EQ(acmStreamConvert(other, &h, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(acmStreamClose(other, 0), MMSYSERR_NOERROR);
    // The refused calls have left the header prepared, so its own stream can still unprepare it.
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), MMSYSERR_NOERROR);
}

TEST_F(AcmStreams, ClosedOrUnknownHandlesAreRefused) {
    HACMSTREAM closed = nullptr;
    ASSERT_EQ(acmStreamOpen(&closed, nullptr, source(adpcm), &pcm, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
    // A close refused for its flag leaves the stream open, which is why the next close succeeds.
    EXPECT_EQ(acmStreamClose(closed, 1), MMSYSERR_INVALFLAG);
    EXPECT_EQ(acmStreamClose(closed, 0), MMSYSERR_NOERROR);
    DWORD bytes = 0;
    std::vector<uint8_t> from(256);
    std::vector<uint8_t> to(1000);
    ACMSTREAMHEADER h = header(from, to);
    // The closed handle is no longer null but must be refused just like null, without being
    // followed.
    for (HACMSTREAM bad : {closed, static_cast<HACMSTREAM>(nullptr)}) {
        EXPECT_EQ(acmStreamClose(bad, 0), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(acmStreamSize(bad, 256, &bytes, 0), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(acmStreamPrepareHeader(bad, &h, 0), MMSYSERR_INVALHANDLE);
        // The header was never prepared, yet the answer is about the handle, so the handle is
        // checked first.
        EXPECT_EQ(acmStreamConvert(bad, &h, 0), MMSYSERR_INVALHANDLE);
        EXPECT_EQ(acmStreamUnprepareHeader(bad, &h, 0), MMSYSERR_INVALHANDLE);
    }
}

TEST_F(AcmStreams, ARecorderSeesEveryConversion) {
    std::vector<uint8_t> from(3 * 256);
    std::vector<uint8_t> to(3000);
    ACMSTREAMHEADER h = header(from, to);
    ASSERT_EQ(acmStreamPrepareHeader(stream, &h, 0), MMSYSERR_NOERROR);
    {
        // Conversions are recorded while this object lives; the end of the block removes it, and
        // no recorder is active afterwards.
        AcmRecorder recorder;
        int during = 0;
        recorder.duringConversion = [&] { ++during; };
        ASSERT_EQ(acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
        // A length below the prepared 768 is accepted. 300 bytes hold one whole block, so 256 are
        // used even without the block align flag.
        h.cbSrcLength = 300;
        ASSERT_EQ(acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_START), MMSYSERR_NOERROR);
        EXPECT_EQ(during, 2);
        ASSERT_EQ(recorder.conversions.size(), 2u);
        EXPECT_EQ(recorder.conversions[0].sourceLength, 768u);
        EXPECT_EQ(recorder.conversions[0].flags, ACM_STREAMCONVERTF_BLOCKALIGN);
        EXPECT_EQ(recorder.conversions[0].sourceUsed, 768u);
        EXPECT_EQ(recorder.conversions[0].destinationUsed, 3000u);
        EXPECT_EQ(recorder.conversions[1].sourceLength, 300u);
        EXPECT_EQ(recorder.conversions[1].sourceUsed, 256u);
    }
    EXPECT_EQ(activeAcmRecorder(), nullptr);
    // Unpreparing wants the length the header was prepared with, 3 * 256 = 768.
    h.cbSrcLength = 768;
    EXPECT_EQ(acmStreamUnprepareHeader(stream, &h, 0), MMSYSERR_NOERROR);
}

} // namespace
} // namespace host::test
