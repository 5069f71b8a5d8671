#include "media/audio/format/audio_format_probe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/core/byte_order.h"
#include "foundation/core/errors.h"
#include "foundation/core/ref.h"
#include "foundation/text/utf16.h"
#include "media/audio/format/mp3_headers.h"
#include "media/audio/streams/audio_stream_manager.h"
#include "media/media_texts.h"

namespace zt {

FallbackProbeHook fallbackProbeHook = nullptr;

namespace {

// The bytes "WAVE", a chunk header and the first 16 bytes of the chunk's data: one read puts the
// next chunk's id in the same place when the walk seeks 4 bytes short of it.
constexpr int32_t wavWindowBytes = 28;
constexpr int32_t chunkIdAt = 4;
constexpr int32_t chunkSizeAt = 8;
constexpr int32_t chunkDataAt = 12;
constexpr int32_t chunkHeaderBytes = 8;
constexpr int32_t adpcmExtensionBytes = 32;

constexpr int32_t id3v2HeaderBytes = 10;
constexpr int32_t firstFrameWindowBytes = 1729;
constexpr int32_t id3v1TagBytes = 128;
constexpr int32_t framesMeasured = 3;
constexpr int32_t scanBlockBytes = 64 * 1024;
// More than the longest frame (2881 bytes, MPEG-2.5 Layer II at 160 kbit/s) and its header.
constexpr int32_t nextHeaderRoom = 4096;

uint16_t u16At(const uint8_t* bytes, int32_t offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t u32At(const uint8_t* bytes, int32_t offset) {
    return static_cast<uint32_t>(readInt32At(bytes, offset));
}

// Milliseconds that do not fit the record's 32 bits are kept at its largest value.
uint32_t saturatedMs(double ms) {
    if (!(ms > 0)) return 0;
    return ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
}

uint32_t saturated32(int64_t value) {
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 0xFFFFFFFF));
}

// Reads count bytes at the stream's position; the bytes that do not come are zeros.
int32_t readPadded(AudioStreamManager& manager, Stream& stream, uint8_t* buffer, int32_t count) {
    const int32_t got = std::max(manager.read(stream, buffer, count), 0);
    std::memset(buffer + got, 0, static_cast<std::size_t>(count - got));
    return got;
}

bool readExactly(AudioStreamManager& manager, Stream& stream, uint8_t* buffer, int32_t count) {
    return readPadded(manager, stream, buffer, count) == count;
}

bool isMp3Extension(const String& extension) {
    const String plain = stripQueryPart(extension);
    return std::any_of(std::begin(mediaTexts::mp3Extensions), std::end(mediaTexts::mp3Extensions),
                       [&](const char16_t* e) { return sameTextIgnoringCase(plain, e); });
}

bool fallbackProbe(Stream* stream, const String& extension, AudioFormatInfo& info) {
    return fallbackProbeHook && fallbackProbeHook(stream, extension, info);
}

// Reads MP3 data a block at a time through the manager and answers for four bytes at any
// position, so that the frame search can go byte by byte without a stream call per byte.
class FrameScanner {
public:
    FrameScanner(AudioStreamManager& manager, Stream& stream)
        : manager_(manager)
        , stream_(stream)
        , block_(scanBlockBytes) {}

    // False when fewer than four bytes lie at position. With room, a block that does not hold
    // room bytes from position is read again from there, unless it already reaches the end.
    bool headerAt(int64_t position, uint8_t* bytes, int32_t room = 4) {
        const int64_t end = base_ + length_;
        const bool reachesEnd = length_ < scanBlockBytes;
        if (position < base_ || position + 4 > end || (position + room > end && !reachesEnd)) {
            base_ = position;
            manager_.seek(stream_, position, 0);
            length_ = std::max(manager_.read(stream_, block_.data(), scanBlockBytes), 0);
        }
        if (position + 4 > base_ + length_) return false;
        std::memcpy(bytes, block_.data() + (position - base_), 4);
        return true;
    }

    // From position on, the first valid header; with confirmed, only one that another valid
    // header follows at its frame length. False when the data ends first.
    bool findFrame(int64_t position, bool confirmed, int64_t& found, Mp3FrameHeader& header) {
        uint8_t bytes[4];
        // The block keeps the next frame's header too, so that checking it reads nothing.
        for (int64_t at = position; headerAt(at, bytes, nextHeaderRoom); ++at) {
            if (!isValidMp3Header(bytes)) continue;
            header = decodeMp3Header(bytes);
            found = at;
            if (!confirmed) return true;
            uint8_t next[4];
            if (!headerAt(at + mp3FrameLength(header), next)) return false;
            if (isValidMp3Header(next)) return true;
        }
        return false;
    }

private:
    AudioStreamManager& manager_;
    Stream& stream_;
    Bytes block_;
    int64_t base_ = 0;
    int32_t length_ = 0;
};

// The largest of the first frames' lengths, starting from the first frame's own.
uint32_t largestFrameLength(FrameScanner& scanner, int64_t firstFrame, uint32_t length) {
    int64_t position = firstFrame;
    for (int32_t frames = 0; frames < framesMeasured; ++frames) {
        int64_t at = 0;
        Mp3FrameHeader header{};
        if (!scanner.findFrame(position, false, at, header)) break;
        const uint32_t n = mp3FrameLength(header);
        length = std::max(length, n);
        position = at + n;
    }
    return length;
}

} // namespace

bool AudioFormatProbe::probeAudioFormat(Stream* stream, const String& extension, AudioFormatInfo& info) {
    if (!stream) return false;
    try {
        AudioStreamManager& manager = audioStreamManager();
        const int64_t start = manager.tell(*stream);
        info.clear();
        manager.seek(*stream, 0, 0);
        uint8_t head[8];
        if (readExactly(manager, *stream, head, 8) && std::memcmp(head, "RIFF", 4) == 0) {
            if (readWavHeader(*stream, info)) return true;
            manager.seek(*stream, start, 0);
            // The fallback starts from a clean record, not from what the WAV reading left.
            info.clear();
            return fallbackProbe(stream, extension, info);
        }
        manager.seek(*stream, start, 0);
        if (isMp3Extension(extension)) return probeMp3(*stream, info, 0);
        return fallbackProbe(stream, extension, info);
    } catch (const Exception&) {
        // A stream that fails to read is a source that cannot be played.
        info.clear();
        return false;
    }
}

bool AudioFormatProbe::readWavHeader(Stream& stream, AudioFormatInfo& info) {
    AudioStreamManager& manager = audioStreamManager();
    uint8_t window[wavWindowBytes];
    manager.seek(stream, 8, 0);
    if (!readExactly(manager, stream, window, wavWindowBytes) || std::memcmp(window, "WAVE", 4) != 0) return false;
    while (std::memcmp(window + chunkIdAt, "fmt ", 4) != 0) {
        // Sizes are unsigned and positions 64-bit: the walk only goes forward.
        const int64_t size = u32At(window, chunkSizeAt);
        const int64_t next = manager.seek(stream, size - (wavWindowBytes - chunkHeaderBytes), 1);
        if (next >= manager.size(stream)) return false;
        if (!readExactly(manager, stream, window, wavWindowBytes)) return false;
    }
    const int64_t fmtEnd = manager.tell(stream) - (wavWindowBytes - chunkDataAt) + u32At(window, chunkSizeAt);
    const uint8_t* fmt = window + chunkDataAt;
    WaveFormat format{};
    format.formatTag = u16At(fmt, 0);
    format.channels = u16At(fmt, 2);
    format.samplesPerSec = u32At(fmt, 4);
    format.avgBytesPerSec = u32At(fmt, 8);
    format.blockAlign = u16At(fmt, 12);
    format.bitsPerSample = u16At(fmt, 14);
    switch (format.formatTag) {
    case waveFormatPcm:
        info.typeCode = audioTypePcmWav;
        break;
    case waveFormatIeeeFloat:
        info.typeCode = audioTypeFloatWav;
        break;
    case waveFormatAdpcm:
        info.typeCode = audioTypeAdpcmWav;
        format.extraSize = adpcmExtensionBytes;
        // The extension follows the fmt chunk's 2-byte extra-size field.
        manager.seek(stream, 2, 1);
        readPadded(manager, stream, info.extension, adpcmExtensionBytes);
        break;
    case waveFormatMpegLayer3: {
        const bool found = probeMp3(stream, info, uint64_t{8} * format.avgBytesPerSec);
        info.embedded = 1;
        return found;
    }
    default:
        return false;
    }
    if (!playableWaveFormat(format)) return false;
    manager.seek(stream, fmtEnd, 0);
    uint8_t header[chunkHeaderBytes];
    if (!readExactly(manager, stream, header, chunkHeaderBytes)) return false;
    while (std::memcmp(header, "data", 4) != 0) {
        manager.seek(stream, u32At(header, 4), 1);
        if (!readExactly(manager, stream, header, chunkHeaderBytes)) return false;
    }
    const int64_t dataOffset = manager.tell(stream);
    if (dataOffset > std::numeric_limits<uint32_t>::max()) return false;
    info.waveFormat = format;
    info.dataOffset = static_cast<uint32_t>(dataOffset);
    info.dataSize = u32At(header, 4);
    info.durationMs = saturatedMs(std::nearbyint(static_cast<double>(info.dataSize) / format.avgBytesPerSec * 1000));
    return true;
}

bool AudioFormatProbe::probeMp3(Stream& stream, AudioFormatInfo& info, uint64_t bitsPerSecond) {
    AudioStreamManager& manager = audioStreamManager();
    const int64_t streamSize = manager.size(stream);
    manager.seek(stream, 0, 0);
    uint8_t tag[id3v2HeaderBytes];
    readPadded(manager, stream, tag, id3v2HeaderBytes);
    FrameScanner scanner(manager, stream);
    int64_t firstFrame = 0;
    Mp3FrameHeader header{};
    if (!scanner.findFrame(id3v2TagSize(tag), true, firstFrame, header)) return false;
    if (firstFrame > std::numeric_limits<uint32_t>::max()) return false;
    int64_t dataBytes = streamSize - firstFrame;

    uint8_t window[firstFrameWindowBytes];
    manager.seek(stream, firstFrame, 0);
    readPadded(manager, stream, window, firstFrameWindowBytes);
    const uint8_t* vbrAt = window + vbrHeaderOffset(header);
    VbrHeader vbr = readXingHeader(vbrAt);
    if (!vbr.found) vbr = readVbriHeader(vbrAt);

    if (streamSize >= id3v1TagBytes) {
        manager.seek(stream, id3v1TagBytes, 2);
        uint8_t id3v1[4];
        readPadded(manager, stream, id3v1, 4);
        if (std::memcmp(id3v1, "TAG", 3) == 0) dataBytes = std::max<int64_t>(dataBytes - id3v1TagBytes, 0);
    }

    uint32_t duration = 0;
    uint32_t wholeFileDuration = 0;
    if (vbr.found && vbr.frameCount > 0) {
        duration = saturatedMs(std::nearbyint(static_cast<double>(vbr.frameCount) * header.samplesPerFrame() /
                                              header.sampleRate() * 1000));
        wholeFileDuration = duration;
    } else {
        // A WAV byte rate below 125 would make 0 kbit/s: the frame's own rate stands in.
        uint64_t kbps = bitsPerSecond / 1000;
        if (kbps == 0) kbps = header.bitrateKbps();
        duration = saturated32(dataBytes * 8 / static_cast<int64_t>(kbps));
        wholeFileDuration = saturated32(streamSize * 8 / static_cast<int64_t>(kbps));
    }

    info.waveFormat = pcmWaveFormat(header.sampleRate(), header.isMono() ? 1 : 2, 16);
    info.typeCode = audioTypeMp3;
    info.dataOffset = static_cast<uint32_t>(firstFrame);
    info.dataSize = saturated32(dataBytes);
    info.durationMs = duration;
    info.wholeFileDurationMs = wholeFileDuration;
    info.setVbrHeaderFound(vbr.found);
    info.frameLength = mp3FrameLength(header);

    if (vbr.found)
        info.msPerFrame =
            vbr.frameCount > 0 ? static_cast<double>(duration) / vbr.frameCount : mediaTexts::fallbackMsPerFrame;
    else if (dataBytes == 0)
        info.msPerFrame = mediaTexts::fallbackMsPerFrame;
    else {
        info.frameLength = largestFrameLength(scanner, firstFrame, info.frameLength);
        info.msPerFrame = static_cast<double>(duration) / static_cast<double>(dataBytes) * info.frameLength;
    }
    return true;
}

bool probeAudioFormat(Stream* stream, const String& extension, AudioFormatInfo& info) {
    Ref<AudioFormatProbe> probe = makeRef<AudioFormatProbe>();
    return probe->probeAudioFormat(stream, extension, info);
}

} // namespace zt
