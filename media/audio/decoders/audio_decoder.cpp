/*
 * Runs the pull loop that all decoders share: decode calls readChunk to fill inputBuffer_ and
 * convertChunk to move PCM into outputBuffer_, until enough bytes are there or silence has to fill
 * the gap. Opening makes the buffers, stores the format and seeks to the start, and whether
 * converter_ exists afterwards decides if chunks are copied or converted. Both buffers,
 * conversionFormat_ and positionMs_ are shared by these steps, so a seek empties the buffers
 * before it moves the source.
 */
#include "media/audio/decoders/audio_decoder.h"

#include <cmath>
#include <cstring>

#include "media/audio/streams/audio_stream_manager.h"

namespace zt {

namespace {

constexpr int32_t defaultChunkBytes = 4096;
// A whole number of 24-bit samples, mono or stereo.
constexpr int32_t chunkBytes24 = 0x3000;
constexpr uint8_t silence8 = 128;

} // namespace

AudioDecoder::AudioDecoder()
    : inputBuffer_(makeRef<AudioByteBuffer>())
    , outputBuffer_(makeRef<AudioByteBuffer>())
    , chunkSize_(defaultChunkBytes) {}

void AudioDecoder::makeRoom(AudioByteBuffer& buffer, uint32_t n) {
    // Grows by the shortfall only: with 100 bytes free and 300 wanted, the buffer gets 200 more.
    if (buffer.freeSpace() < n) buffer.growBy(n - buffer.freeSpace());
}

void AudioDecoder::appendBytes(AudioByteBuffer& buffer, const uint8_t* bytes, uint32_t n) {
    makeRoom(buffer, n);
    // memcpy must not get a null pointer even for zero bytes, so an empty append skips it.
    if (n > 0) std::memcpy(buffer.writePointer(), bytes, n);
    buffer.addLength(n);
}

void AudioDecoder::emptyBuffers(AudioByteBuffer& decoded) {
    inputBuffer_->consume(inputBuffer_->length());
    decoded.consume(decoded.length());
    outputBuffer_->consume(outputBuffer_->length());
}

void AudioDecoder::setOutputFormat(const WaveFormat& format) {
    if (!converter_) converter_ = std::make_unique<PcmConverter>();
    conversionFormat_ = format;
    outputBuffer_->format = format;
}

bool AudioDecoder::convertOutput(const WaveFormat& from, const WaveFormat& to) {
    setOutputFormat(to);
    // A layout the converter does not take would make nothing of every chunk, and the chunks
    // would pile up unconsumed: such a source does not open.
    return converter_->prepare(from, to, from.blockAlign) > 0;
}

bool AudioDecoder::playProducedFormat(const WaveFormat& produced) {
    const WaveFormat played = playedWaveFormat(formatInfo_.waveFormat);
    // The converter is made only when the two formats differ; without one, convertChunk copies the
    // PCM as it is.
    return sameWaveFormat(produced, played) || convertOutput(produced, played);
}

void AudioDecoder::openBuffers(const AudioFormatInfo& info) {
    const WaveFormat& format = info.waveFormat;
    if (format.bitsPerSample == 24) chunkSize_ = chunkBytes24;
    inputBuffer_->format = format;
    outputBuffer_->format = format;
    inputBuffer_->growBy(static_cast<uint32_t>(chunkSize_));
    outputBuffer_->growBy(static_cast<uint32_t>(chunkSize_));
    // Has to be stored before seek, which takes the data offset, byte rate and block size from
    // formatInfo_.
    formatInfo_ = info;
    seek(0);
    if (info.typeCode == audioTypeFloatWav || format.bitsPerSample == 24 || format.bitsPerSample == 32)
        setOutputFormat(pcmWaveFormat(format.samplesPerSec, format.channels, 16));
}

bool AudioDecoder::open(const AudioFormatInfo& info) {
    openBuffers(info);
    // openBuffers made a converter only if the samples need one, so its absence means the source
    // is played as stored.
    if (!converter_) return true;
    const WaveFormat target = conversionFormat_;
    return convertOutput(info.waveFormat, target);
}

void AudioDecoder::seek(uint32_t ms) {
    inputBuffer_->consume(inputBuffer_->length());
    outputBuffer_->consume(outputBuffer_->length());
    const WaveFormat& format = formatInfo_.waveFormat;
    // Without blocks, a byte rate or a source there is no byte position to go to: the buffers are
    // emptied, but the position stays as it was.
    if (format.blockAlign == 0 || format.avgBytesPerSec == 0 || !sourceStream_) return;
    // The product is taken in double, since at 176400 bytes per second it would pass 32 bits after
    // about 24 seconds. For 5 ms it gives 882, which blocks of 4 bytes cut to 880, so that reading
    // never starts inside a sample.
    auto offset = static_cast<int64_t>(std::nearbyint(static_cast<double>(format.avgBytesPerSec) * ms / 1000));
    offset -= offset % format.blockAlign;
    audioStreamManager().seek(*sourceStream_, int64_t{formatInfo_.dataOffset} + offset, 0);
    positionMs_ = ms;
}

bool AudioDecoder::readChunk() {
    if (!sourceStream_) return false;
    // The second argument is the end of the audio data, which keeps whatever follows it in the
    // file from being read as sound.
    return inputBuffer_->readFromStream(*sourceStream_, int64_t{formatInfo_.dataOffset} + formatInfo_.dataSize);
}

bool AudioDecoder::convertChunk(AudioByteBuffer& buffer) {
    uint32_t produced = 0;
    if (!converter_ || sameWaveFormat(buffer.format, conversionFormat_)) {
        produced = buffer.length();
        makeRoom(*outputBuffer_, produced);
        outputBuffer_->append(buffer);
    } else {
        // prepare tells the output size for this input, and the room must be there before convert
        // writes through the raw pointer.
        produced = converter_->prepare(buffer.format, conversionFormat_, buffer.length());
        if (produced > 0) {
            makeRoom(*outputBuffer_, produced);
            converter_->convert(buffer.data(), outputBuffer_->writePointer());
            outputBuffer_->addLength(produced);
            buffer.consume(buffer.length());
        }
    }
    const uint32_t bytesPerSec = outputBuffer_->format.avgBytesPerSec;
    // Counts time by the bytes produced in the output format: 4096 bytes at 176400 per second add
    // about 23.2 ms.
    if (bytesPerSec > 0) positionMs_ += produced * 1000.0 / bytesPerSec;
    return true;
}

bool AudioDecoder::decode(uint32_t byteCount) {
    AudioByteBuffer& output = *outputBuffer_;
    bool result = output.length() >= byteCount;
    while (output.length() < byteCount) {
        uint8_t fill = 0;
        if (readChunk()) {
            result = true;
            // One chunk may give less than was asked for, so the loop condition is checked again
            // before any silence is added.
            if (convertChunk(*inputBuffer_)) continue;
            result = false;
        } else {
            // A last partial piece still counts as success: with 300 bytes left of 1000 wanted,
            // 700 bytes of silence follow and the result is true. Only a call that starts with an
            // empty output and reads nothing returns false here.
            result = output.length() != 0;
            // 8-bit WAV samples are unsigned with their middle at 128, so zeros would be full
            // deflection rather than silence.
            if (output.format.bitsPerSample == 8) fill = silence8;
        }
        const uint32_t missing = byteCount - output.length();
        makeRoom(output, missing);
        std::memset(output.writePointer(), fill, missing);
        output.addLength(missing);
    }
    return result;
}

void AudioDecoder::teardown() {
    converter_.reset();
    inputBuffer_.reset();
    outputBuffer_.reset();
    RefCountedObject::teardown();
}

} // namespace zt
