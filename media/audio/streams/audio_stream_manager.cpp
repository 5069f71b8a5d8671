/*
 * Serializes access to sound data through one manager, whose lock is held for the whole of each
 * call, the opener's and closer's callbacks included. A stream is opened plain or wrapped at an
 * offset, then read and positioned through the same calls either way, and closeStream undoes the
 * wrapping. The module start must come first, since the accessor and the hook table depend on the
 * manager it makes.
 */
#include "media/audio/streams/audio_stream_manager.h"

#include <utility>

#include "foundation/core/assert.h"
#include "foundation/streams/file_stream.h"
#include "host/kernel/files.h"
#include "media/audio/streams/audio_stream_hooks.h"
#include "media/audio/streams/offset_stream.h"

namespace zt {

ExternalSourceHook externalSourceHook = nullptr;

namespace {

AudioStreamManager* instance = nullptr;

} // namespace

String stripQueryPart(const String& name) {
    const std::size_t query = name.rfind(u'?');
    return query == String::npos ? name : name.substr(0, query);
}

Ref<Stream> openAudioSource(const String& name) {
    if (externalSourceHook && externalSourceHook(name)) return nullptr;
    return FileStream::createAndOpen(name, host::GENERIC_READ, host::FILE_SHARE_READ, host::OPEN_EXISTING);
}

AudioStreamManager::AudioStreamManager() = default;

Ref<Stream> AudioStreamManager::openStream(RefCountedObject* owner, const String& name,
                                           const AudioSourceOpener& opener) {
    MutexGuard guard(*lock_);
    if (opener.function) return opener.function(opener.context, owner, name);
    return openAudioSource(name);
}

Ref<Stream> AudioStreamManager::openOffsetStream(RefCountedObject* owner, const String& name,
                                                 const AudioSourceOpener& opener, int32_t offset) {
    MutexGuard guard(*lock_);
    // openStream takes the lock again, so it must be re-entrant for the thread that holds it.
    Ref<Stream> stream = openStream(owner, name, opener);
    if (!stream) return nullptr;
    // The offset stream does not own what it wraps: closeStream hands that on.
    return OffsetStream::create(stream.detach(), offset);
}

void AudioStreamManager::closeStream(RefCountedObject* owner, Ref<Stream> stream, const AudioSourceCloser& closer) {
    if (!stream) return;
    MutexGuard guard(*lock_);
    Ref<Stream> offsetStream;
    if (auto* wrapper = dynamic_cast<OffsetStream*>(stream.get())) {
        offsetStream = std::move(stream);
        // Adopts the reference that openOffsetStream detached, so the inner stream is owned again;
        // the wrapper is released separately, through offsetStream.
        stream = Ref<Stream>::adopt(wrapper->inner());
    }
    // The parameter outlives the guard, so without a closer the explicit reset drops the stream
    // while the lock is still held.
    if (closer.function)
        closer.function(closer.context, owner, std::move(stream));
    else
        stream.reset();
}

int64_t AudioStreamManager::tell(Stream& stream) {
    MutexGuard guard(*lock_);
    return stream.position();
}

int64_t AudioStreamManager::seek(Stream& stream, int64_t offset, int32_t origin) {
    MutexGuard guard(*lock_);
    int64_t target = 0;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = stream.position() + offset;
        break;
    case 2:
        // With size 1000, an offset of 100 gives 900, where SEEK_END would give 1100.
        target = stream.size() - offset;
        break;
    default:
        ZT_FAIL("audio stream seek with an unknown origin");
    }
    stream.seek(target);
    return stream.position();
}

int32_t AudioStreamManager::read(Stream& stream, uint8_t* buffer, int32_t count) {
    MutexGuard guard(*lock_);
    if (count <= 0) return 0;
    // The middle argument is the buffer's last index, 511 for a count of 512; a count of 0 would
    // make it -1 and has returned above.
    return stream.readInto(buffer, count - 1, count);
}

int64_t AudioStreamManager::size(Stream& stream) {
    MutexGuard guard(*lock_);
    return stream.size();
}

void AudioStreamManager::teardown() {
    lock_.reset();
    RefCountedObject::teardown();
}

AudioStreamManager& audioStreamManager() {
    ZT_ASSERT(instance != nullptr, "the audio stream module has not started");
    return *instance;
}

void startAudioStreamModule() {
    instance = new AudioStreamManager;
    installAudioStreamHooks();
}

void stopAudioStreamModule() {
    // The pointer is cleared before the manager is freed, so a later accessor call fails its
    // assertion instead of returning a dead object.
    RefCountedObject::free(std::exchange(instance, nullptr));
}

} // namespace zt
