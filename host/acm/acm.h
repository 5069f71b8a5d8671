#pragma once
// The Audio Compression Manager's stream conversion under the names, records, flags and result
// codes the system gives them, for the one conversion the sound system asks of it: MS ADPCM to
// 16-bit PCM at the same rate and channel count, decoded by a codec of our own (ms_adpcm.h).
// There are no drivers, filters, callbacks or asynchronous conversions.
#include <cstdint>

#include "host/kernel/wave_format.h"
#include "host/winsys/types.h"

namespace host {

using MMRESULT = uint32_t;
struct AcmStream;
using HACMSTREAM = AcmStream*;
// No driver can be chosen: the one codec is always used.
using HACMDRIVER = void*;
struct WAVEFILTER;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_UNPREPARED = 514;

constexpr DWORD ACM_STREAMSIZEF_SOURCE = 0x00000000;
constexpr DWORD ACM_STREAMSIZEF_DESTINATION = 0x00000001;
constexpr DWORD ACM_STREAMSIZEF_QUERYMASK = 0x0000000F;

constexpr DWORD ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
constexpr DWORD ACM_STREAMCONVERTF_START = 0x00000010;
constexpr DWORD ACM_STREAMCONVERTF_END = 0x00000020;

constexpr DWORD ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;

// One conversion's buffers. The caller fills cbStruct (sizeof of this record), the status (0) and
// the buffers; convert reports how much of each it used. Between prepare and unprepare the
// buffers stay as they were prepared; convert may be given shorter lengths.
struct ACMSTREAMHEADER {
    DWORD cbStruct;
    DWORD fdwStatus;
    uintptr_t dwUser;
    uint8_t* pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    uintptr_t dwSrcUser;
    uint8_t* pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    uintptr_t dwDstUser;
    // Kept by prepare for the driver: the stream and the buffers it was prepared with.
    HACMSTREAM preparedStream;
    uint8_t* preparedSrc;
    DWORD preparedSrcLength;
    uint8_t* preparedDst;
    DWORD preparedDstLength;
};

// Opens a conversion from pwfxSrc, an MS ADPCM format (tag 2) whose cbSize extra bytes follow it
// (at least the 32 of its extension), to pwfxDst, 16-bit PCM at the same rate and channel count.
// No driver, no filter and no flags: MMSYSERR_INVALHANDLE, ACMERR_NOTPOSSIBLE or
// MMSYSERR_INVALFLAG otherwise. Any other pair of formats, or an extension that does not
// describe the blocks, is ACMERR_NOTPOSSIBLE. *phas is null unless the result is 0.
MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, const WAVEFORMATEX* pwfxDst,
                       const WAVEFILTER* pwfltr, uintptr_t dwCallback, uintptr_t dwInstance, DWORD fdwOpen);
MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose);
// ACM_STREAMSIZEF_SOURCE: the destination bytes that cbInput source bytes convert to;
// ACM_STREAMSIZEF_DESTINATION: the source bytes that fill at most cbInput destination bytes.
// Whole blocks only: less than one is ACMERR_NOTPOSSIBLE, with *pdwOutputBytes 0.
MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, DWORD* pdwOutputBytes, DWORD fdwSize);
// Sets the prepared status bit; preparing a prepared header again does nothing.
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwPrepare);
// Clears it; the header must hold the buffers it was prepared with.
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwUnprepare);
// Converts as many whole blocks as both buffers hold (the codec converts nothing less, with or
// without ACM_STREAMCONVERTF_BLOCKALIGN), sets the bytes used and the done status bit.
MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwConvert);

} // namespace host
