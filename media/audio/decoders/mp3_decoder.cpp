#include "media/audio/decoders/mp3_decoder.h"

#include <new>

#include "foundation/core/assert.h"

namespace zt {

Mp3Decoder::Mp3Decoder(const String& name)
    : name_(name)
    , decoded_(makeRef<AudioByteBuffer>()) {}

bool Mp3Decoder::open(const AudioFormatInfo& info) {
    openBuffers(info);
    try {
        source_ = makeRef<Mpg123Source>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!source_->open(sourceStream_, name_) || source_->durationMs() <= 0) return false;
    decoded_->format =
        pcmWaveFormat(static_cast<uint32_t>(source_->sampleRate()), static_cast<uint16_t>(source_->channels()),
                      static_cast<uint16_t>(source_->bytesPerSample() * 8));
    decoded_->growBy(static_cast<uint32_t>(chunkSize_));
    // libmpg123 decodes at the stream's rate and channel count, which the probe read from the
    // first frame: should they differ, the output is converted to what the instance plays.
    return playProducedFormat(decoded_->format);
}

bool Mp3Decoder::decodeChunk() {
    ZT_ASSERT(source_, "MP3 decoder used before it was opened");
    if (source_->read()) appendBytes(*decoded_, source_->data(), static_cast<uint32_t>(source_->decodedBytes()));
    return decoded_->length() > 0;
}

bool Mp3Decoder::convertChunk(AudioByteBuffer&) {
    if (!decodeChunk()) return false;
    return AudioDecoder::convertChunk(*decoded_);
}

void Mp3Decoder::seek(uint32_t ms) {
    if (!source_ || source_->durationMs() <= 0) return;
    emptyBuffers(*decoded_);
    source_->seekMs(ms);
    positionMs_ = ms;
}

void Mp3Decoder::teardown() {
    source_.reset();
    decoded_.reset();
    AudioDecoder::teardown();
}

} // namespace zt
