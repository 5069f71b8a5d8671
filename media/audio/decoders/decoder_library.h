#pragma once
// External decoder libraries: shared libraries that decode a source through the stream hook
// table, loaded by full path only (a name without a folder is refused, so that no search path
// ever chooses the code that runs). Each exports five entries by name, and the type-5 library an
// optional sixth. Four process-wide slots, one for each of the type codes 5 to 8, hold at most
// one library each.
#include <cstdint>
#include <memory>

#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "host/kernel/module_handle.h"
#include "media/audio/format/audio_format_info.h"
#include "media/audio/streams/audio_stream_hooks.h"

namespace zt {

extern "C" {
// Called by a library during decode with 16-bit PCM for the output it was opened with.
using DecoderWriteCallback = void (*)(void* output, const void* samples, uint32_t byteCount);
using DecoderProbeEntry = uint8_t (*)(void* stream, const AudioStreamHooks* hooks, uint32_t* durationMs,
                                      uint32_t* dataOffset, WaveFormat* format);
// Flags are always 0. Null when the library cannot decode the source.
using DecoderOpenEntry = void* (*)(void* stream, const AudioStreamHooks* hooks, uint32_t flags, void* output,
                                   DecoderWriteCallback write);
using DecoderCloseEntry = void (*)(void* decoder);
using DecoderDecodeEntry = void (*)(void* decoder);
// In: the time to go to; out: the time reached.
using DecoderSeekEntry = void (*)(void* decoder, uint32_t* ms);
}

class DecoderLibrary {
public:
    // Loads the library at the path when it is a full path, and takes its five entries: usable
    // when all five are there; otherwise the library is freed again.
    explicit DecoderLibrary(const String& path);
    // Yields the processor once, then frees the library.
    ~DecoderLibrary();
    DecoderLibrary(const DecoderLibrary&) = delete;
    DecoderLibrary& operator=(const DecoderLibrary&) = delete;

    bool usable() const { return usable_; }
    // Clears info and asks the library: true, with the duration, the data offset and the wave
    // format it reports, when it takes the source. A reported format the player cannot play is
    // refused. The caller sets the type code.
    bool probe(Stream* stream, AudioFormatInfo& info);
    void* open(Stream* stream, void* output, DecoderWriteCallback write);
    void close(void* decoder);
    // The decode entry, then the progress hook.
    void decode(void* decoder);
    void seek(void* decoder, uint32_t* ms);
    // Takes the optional sixth entry; nothing calls it.
    void resolveOptional();
    bool hasOptionalEntry() const { return optional_ != nullptr; }

private:
    host::HMODULE module_ = 0;
    bool usable_ = false;
    DecoderProbeEntry probe_ = nullptr;
    DecoderOpenEntry open_ = nullptr;
    DecoderCloseEntry close_ = nullptr;
    DecoderDecodeEntry decode_ = nullptr;
    DecoderSeekEntry seek_ = nullptr;
    void* optional_ = nullptr;
};

// Whether a library name is a full path, the only kind that loads.
bool isFullLibraryPath(const String& path);

// The library of type code 5 to 8, or null. Another code is a broken contract.
DecoderLibrary* decoderLibrary(uint8_t typeCode);
// Puts a library into its slot, freeing the one that was there.
void setDecoderLibrary(uint8_t typeCode, std::unique_ptr<DecoderLibrary> library);

// Fills the empty slot 6 with the library; false when it is not usable (it is freed) or not
// loaded, true when the slot holds a library.
bool loadDecoderLibrary6(const String& path);
// As for slot 6, with two prerequisite libraries from the same folder, each loaded and freed at
// once, before it: false when either does not load. The library's optional entry is taken.
bool loadDecoderLibrary5(const String& path);
void unloadDecoderLibrary6();
void unloadDecoderLibrary5();
// Frees all four slots.
void unloadDecoderLibraries();

} // namespace zt
