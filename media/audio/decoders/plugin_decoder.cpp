/*
 * Decodes a source by driving an external library and collecting the PCM it pushes back. Each
 * library call may run writeSamples, which appends to decoded_ or stores an exception in
 * writeFault_; raiseWriteFault then throws it on this side of the call. convertChunk passes the
 * collected PCM on to the base conversion.
 */
#include "media/audio/decoders/plugin_decoder.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace zt {

PluginDecoder::PluginDecoder(DecoderLibrary* library)
    : decoded_(makeRef<AudioByteBuffer>())
    , library_(library) {}

bool PluginDecoder::open(const AudioFormatInfo& info) {
    openBuffers(info);
    decoded_->format = pcmWaveFormat(info.waveFormat.samplesPerSec, info.waveFormat.channels, 16);
    decoded_->growBy(static_cast<uint32_t>(chunkSize_));
    // The handle is stored before a write fault is raised, so teardown can still close the
    // decoder.
    handle_ = library_->open(sourceStream_, this, writeSamples);
    raiseWriteFault();
    return playProducedFormat(decoded_->format);
}

void PluginDecoder::writeSamples(void* output, const void* samples, uint32_t byteCount) {
    auto* decoder = static_cast<PluginDecoder*>(output);
    try {
        AudioByteBuffer& buffer = *decoder->decoded_;
        // The buffer's sizes are 32-bit: more than they can count is memory it cannot have.
        if (byteCount > UINT32_MAX - buffer.capacity()) throw std::bad_alloc();
        if (buffer.freeSpace() < byteCount) buffer.growBy(byteCount);
        if (byteCount > 0) std::memcpy(buffer.writePointer(), samples, byteCount);
        buffer.addLength(byteCount);
    } catch (...) {
        // Only the first fault is kept until raiseWriteFault takes it.
        if (!decoder->writeFault_) decoder->writeFault_ = std::current_exception();
    }
}

void PluginDecoder::raiseWriteFault() {
    if (writeFault_) std::rethrow_exception(std::exchange(writeFault_, nullptr));
}

bool PluginDecoder::decodeChunk() {
    if (handle_) {
        library_->decode(handle_);
        raiseWriteFault();
    }
    return decoded_->length() > 0;
}

bool PluginDecoder::convertChunk(AudioByteBuffer&) {
    if (!decodeChunk()) return false;
    return AudioDecoder::convertChunk(*decoded_);
}

void PluginDecoder::seek(uint32_t ms) {
    if (!handle_) return;
    emptyBuffers(*decoded_);
    // Starts at the requested time, so a library that writes nothing back leaves the position at
    // ms.
    uint32_t reached = ms;
    library_->seek(handle_, &reached);
    raiseWriteFault();
    positionMs_ = reached;
}

void PluginDecoder::teardown() {
    // Closed while decoded_ still exists, since writeSamples dereferences it.
    if (handle_) library_->close(std::exchange(handle_, nullptr));
    decoded_.reset();
    AudioDecoder::teardown();
}

} // namespace zt
