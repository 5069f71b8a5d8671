/*
 * Decodes MS ADPCM to 16-bit PCM behind the ACM stream calls. Open checks the pair of formats and
 * registers a handle, prepare notes the buffers in the header, convert decodes whole blocks
 * between them, and unprepare clears the mark. A handle is looked up among the open streams before
 * it is dereferenced. The lock covers that lookup and not the work after it, so a stream must stay
 * open until the calls using it have returned.
 */
#include <algorithm>
#include <mutex>
#include <new>
#include <unordered_set>

#include "host/acm/acm.h"
#include "host/acm/acm_recorder.h"
#include "host/acm/ms_adpcm.h"

namespace host {

struct AcmStream {
    acm::MsAdpcmFormat format;
};

namespace {

// The open streams: a handle that is not among them is refused, never followed.
std::mutex liveLock;

// Built on first use, so it exists even for a caller that runs during static initialisation.
// Callers hold liveLock.
std::unordered_set<HACMSTREAM>& liveStreams() {
    static std::unordered_set<HACMSTREAM> streams;
    return streams;
}

bool isLive(HACMSTREAM has) {
    std::lock_guard<std::mutex> guard(liveLock);
    return liveStreams().count(has) != 0;
}

// 16-bit PCM at the source's rate and channel count, its sizes consistent.
bool isPcmFor(const WAVEFORMATEX& destination, const WAVEFORMATEX& source) {
    // Two bytes a sample: stereo gives 4, which at 44100 Hz makes 176400 bytes a second. That
    // product is taken in 64 bits, so a huge rate cannot wrap round to a matching value.
    const uint32_t blockAlign = uint32_t{source.nChannels} * 2;
    return destination.wFormatTag == WAVE_FORMAT_PCM && destination.nChannels == source.nChannels &&
           destination.nSamplesPerSec == source.nSamplesPerSec && destination.wBitsPerSample == 16 &&
           destination.nBlockAlign == blockAlign &&
           destination.nAvgBytesPerSec == uint64_t{blockAlign} * source.nSamplesPerSec;
}

// Convert accepts these flags, but none changes the decoding: only whole blocks are decoded, and
// each block's header sets the predictor afresh.
constexpr DWORD convertFlags = ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;

// A header convert or unprepare may work on: the record's size, prepared for this stream.
MMRESULT checkPreparedHeader(HACMSTREAM has, const ACMSTREAMHEADER* pash) {
    if (!isLive(has)) return MMSYSERR_INVALHANDLE;
    if (!pash || pash->cbStruct != sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) return ACMERR_UNPREPARED;
    if (pash->preparedStream != has) return MMSYSERR_INVALHANDLE;
    // The lengths are left to the callers, because convert accepts shorter ones while unprepare
    // wants exactly those that were prepared.
    if (pash->pbSrc != pash->preparedSrc || pash->pbDst != pash->preparedDst) return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

} // namespace

MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, const WAVEFORMATEX* pwfxDst,
                       const WAVEFILTER* pwfltr, uintptr_t, uintptr_t, DWORD fdwOpen) {
    // Cleared before the other checks, so that every later failure leaves a null handle.
    if (phas) *phas = nullptr;
    if (!phas || !pwfxSrc || !pwfxDst) return MMSYSERR_INVALPARAM;
    if (had) return MMSYSERR_INVALHANDLE;
    if (fdwOpen != 0) return MMSYSERR_INVALFLAG;
    acm::MsAdpcmFormat format{};
    // The extension lies directly behind the structure. Only its address is formed here;
    // readMsAdpcmFormat checks cbSize before it reads any of it.
    const auto* extension = reinterpret_cast<const uint8_t*>(pwfxSrc) + sizeof(WAVEFORMATEX);
    if (pwfltr || !acm::readMsAdpcmFormat(*pwfxSrc, extension, format) || !isPcmFor(*pwfxDst, *pwfxSrc))
        return ACMERR_NOTPOSSIBLE;
    auto* stream = new (std::nothrow) AcmStream{format};
    if (!stream) return MMSYSERR_NOMEM;
    std::lock_guard<std::mutex> guard(liveLock);
    liveStreams().insert(stream);
    *phas = stream;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose) {
    if (fdwClose != 0) return MMSYSERR_INVALFLAG;
    {
        std::lock_guard<std::mutex> guard(liveLock);
        // Erasing under the lock settles who deletes: of two threads closing the same handle, one
        // finds it and the other gets MMSYSERR_INVALHANDLE.
        if (liveStreams().erase(has) == 0) return MMSYSERR_INVALHANDLE;
    }
    delete has;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, DWORD* pdwOutputBytes, DWORD fdwSize) {
    if (!isLive(has)) return MMSYSERR_INVALHANDLE;
    if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
    *pdwOutputBytes = 0;
    if (fdwSize & ~ACM_STREAMSIZEF_QUERYMASK) return MMSYSERR_INVALFLAG;
    const acm::MsAdpcmFormat& format = has->format;
    uint64_t output = 0;
    switch (fdwSize & ACM_STREAMSIZEF_QUERYMASK) {
    case ACM_STREAMSIZEF_SOURCE:
        // Partial blocks do not count: with 256-byte mono blocks of 500 samples, 1000 source bytes
        // hold 3 blocks and need 3 * 1000 = 3000 output bytes.
        output = uint64_t{cbInput / format.blockAlign} * format.decodedBlockBytes();
        break;
    case ACM_STREAMSIZEF_DESTINATION:
        // The reverse also rounds down: with the same format, 2500 bytes of output take 2 blocks,
        // or 512 source bytes.
        output = uint64_t{cbInput / format.decodedBlockBytes()} * format.blockAlign;
        break;
    default:
        return MMSYSERR_INVALFLAG;
    }
    // Zero means that the size given is smaller than one block.
    if (output == 0 || output > UINT32_MAX) return ACMERR_NOTPOSSIBLE;
    *pdwOutputBytes = static_cast<DWORD>(output);
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwPrepare) {
    if (!isLive(has)) return MMSYSERR_INVALHANDLE;
    if (!pash || pash->cbStruct != sizeof(ACMSTREAMHEADER) || !pash->pbSrc || !pash->pbDst) return MMSYSERR_INVALPARAM;
    if (fdwPrepare != 0) return MMSYSERR_INVALFLAG;
    // A second prepare succeeds but keeps the first snapshot, even if the buffers or the stream
    // differ by now.
    if (pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_NOERROR;
    pash->preparedStream = has;
    pash->preparedSrc = pash->pbSrc;
    pash->preparedSrcLength = pash->cbSrcLength;
    pash->preparedDst = pash->pbDst;
    pash->preparedDstLength = pash->cbDstLength;
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwUnprepare) {
    if (const MMRESULT checked = checkPreparedHeader(has, pash)) return checked;
    if (fdwUnprepare != 0) return MMSYSERR_INVALFLAG;
    // A caller that shortened the lengths for a conversion must restore them before unpreparing.
    if (pash->cbSrcLength != pash->preparedSrcLength || pash->cbDstLength != pash->preparedDstLength)
        return MMSYSERR_INVALPARAM;
    pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
    pash->preparedStream = nullptr;
    return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwConvert) {
    if (const MMRESULT checked = checkPreparedHeader(has, pash)) return checked;
    if (fdwConvert & ~convertFlags) return MMSYSERR_INVALFLAG;
    // Shorter lengths are fine, for a buffer only partly filled; longer ones would reach past what
    // was prepared.
    if (pash->cbSrcLength > pash->preparedSrcLength || pash->cbDstLength > pash->preparedDstLength)
        return MMSYSERR_INVALPARAM;
    pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    const acm::MsAdpcmFormat& format = has->format;
    // The buffer with room for fewer blocks decides: 1000 source bytes (3 blocks of 256) and 2500
    // destination bytes (2 of 1000) decode 2 blocks, using 512 and 2000 bytes. Zero blocks still
    // succeed, with both used lengths 0. Neither divisor can be zero, since an accepted format has
    // at least 7 bytes and 2 samples a block.
    const DWORD blocks =
        std::min(pash->cbSrcLength / format.blockAlign, pash->cbDstLength / format.decodedBlockBytes());
    for (DWORD i = 0; i < blocks; ++i)
        acm::decodeMsAdpcmBlock(format, pash->pbSrc + std::size_t{i} * format.blockAlign,
                                pash->pbDst + std::size_t{i} * format.decodedBlockBytes());
    pash->cbSrcLengthUsed = blocks * format.blockAlign;
    pash->cbDstLengthUsed = blocks * format.decodedBlockBytes();
    if (AcmRecorder* recorder = activeAcmRecorder()) {
        // Runs once the samples and used lengths are written, but before the record is added and
        // the header is marked done.
        if (recorder->duringConversion) recorder->duringConversion();
        recorder->conversions.push_back({pash->cbSrcLength, fdwConvert, pash->cbSrcLengthUsed, pash->cbDstLengthUsed});
    }
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return MMSYSERR_NOERROR;
}

} // namespace host
