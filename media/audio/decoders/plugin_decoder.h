#pragma once
// A source decoded by an external decoder library: the library reads the source through the
// stream hook table and hands 16-bit PCM to writeSamples, which collects it in the decoded
// buffer. Nothing may unwind into the library: what writeSamples meets is kept and raised once
// the library has returned.
#include <exception>

#include "media/audio/decoders/audio_decoder.h"
#include "media/audio/decoders/decoder_library.h"

namespace zt {

class PluginDecoder : public AudioDecoder {
public:
    // The library stays in its slot while the decoder lives; not owned.
    explicit PluginDecoder(DecoderLibrary* library);

    // The base open and the library's decoder for the source; without one (the library refuses
    // the source) every decode finds the end at once.
    bool open(const AudioFormatInfo& info) override;
    bool readChunk() override { return true; }
    // decodeChunk, then the decoded PCM into the output buffer.
    bool convertChunk(AudioByteBuffer& buffer) override;
    // Every buffer emptied and the library asked to go to ms; the position is where it went.
    void seek(uint32_t ms) override;
    // One decode call of the library; false when the decoded buffer is still empty.
    bool decodeChunk();

    // The library's write callback: output is the decoder.
    static void writeSamples(void* output, const void* samples, uint32_t byteCount);

    AudioByteBuffer& decodedBuffer() { return *decoded_; }
    bool hasLibraryDecoder() const { return handle_ != nullptr; }

protected:
    void teardown() override;

private:
    // Raises what writeSamples met during the last library call.
    void raiseWriteFault();

    Ref<AudioByteBuffer> decoded_;
    DecoderLibrary* library_;
    void* handle_ = nullptr;
    std::exception_ptr writeFault_;
};

} // namespace zt
