#pragma once
// Every sound source is opened, read, positioned and closed here, behind one process-wide lock:
// the probes, the decoders and the external decoder libraries of all voices share it, on
// whatever thread they run. MP3 data inside a WAV file is opened as an OffsetStream, so that it
// reads like a plain MP3 file.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "foundation/threads/sync.h"

namespace zt {

// Opens a named source for its owner (a sound manager); null when it cannot.
struct AudioSourceOpener {
    Ref<Stream> (*function)(void* context, RefCountedObject* owner, const String& name) = nullptr;
    void* context = nullptr;
};

// Disposes of a stream that the opener gave; it takes over the reference.
struct AudioSourceCloser {
    void (*function)(void* context, RefCountedObject* owner, Ref<Stream> stream) = nullptr;
    void* context = nullptr;
};

// Answers, for a source name, that the application supplies it itself and no stream is to be
// opened; null unless the application sets it.
using ExternalSourceHook = bool (*)(const String& name);
extern ExternalSourceHook externalSourceHook;

// The part of the name before its last '?', or the whole name when it has none.
String stripQueryPart(const String& name);
// Null when the external-source hook claims the name; otherwise the file opened for reading
// (sharing reading). A file-system error raises its FileOpenError.
Ref<Stream> openAudioSource(const String& name);

class AudioStreamManager : public RefCountedObject {
public:
    AudioStreamManager();

    // The opener's answer when one is given, else openAudioSource. The opener runs inside the lock.
    Ref<Stream> openStream(RefCountedObject* owner, const String& name, const AudioSourceOpener& opener);
    // As openStream, with a stream that came back wrapped in an OffsetStream at offset.
    Ref<Stream> openOffsetStream(RefCountedObject* owner, const String& name, const AudioSourceOpener& opener,
                                 int32_t offset);
    // Gives the stream (an OffsetStream's inner stream) to the closer, or frees it when there is
    // none; an OffsetStream itself is freed.
    void closeStream(RefCountedObject* owner, Ref<Stream> stream, const AudioSourceCloser& closer);
    int64_t tell(Stream& stream);
    // Origin 0 counts from the start, 1 from the position, 2 back from the end (size - offset).
    // Another origin is a broken contract. Returns the new position.
    int64_t seek(Stream& stream, int64_t offset, int32_t origin);
    // Up to count bytes; the number read.
    int32_t read(Stream& stream, uint8_t* buffer, int32_t count);
    int64_t size(Stream& stream);

protected:
    void teardown() override;

private:
    Ref<Mutex> lock_ = makeRef<Mutex>();
};

// The single instance; a broken contract outside the module's lifetime.
AudioStreamManager& audioStreamManager();

// Makes the instance and fills the stream hook table; the end releases the instance.
void startAudioStreamModule();
void stopAudioStreamModule();

} // namespace zt
