/*
 * Presents a sound as one voice while the work is done by playback instances, of which the last in
 * the list is the current one. play, stop and seek act on that one; older instances stay listed
 * while they fade and drain, until the audio worker returns them through removeInstance.
 * savedPosition_ carries the place from a stopped or finished instance to the next one. Methods
 * that hold the voice's lock call others that take it again, so the mutex must let its own thread
 * in repeatedly. Teardown waits until the list is empty.
 */
#include "media/audio/playback/voice.h"

#include <cmath>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "foundation/files/paths.h"
#include "foundation/logging/logging.h"
#include "host/kernel/thread.h"
#include "media/audio/format/audio_format_probe.h"
#include "media/audio/playback/playback_instance.h"
#include "media/audio/playback/sound_manager.h"
#include "media/media_texts.h"

namespace zt {

CustomFormatHook customFormatHook = nullptr;

SoundSource::SoundSource(SoundManager* manager, const String& name)
    : masterFactor_(mediaTexts::defaultVoiceVolume)
    , lock_(makeRef<Mutex>())
    , manager_(manager)
    , name_(name) {}

SoundManager* SoundSource::manager() {
    return manager_;
}

String SoundSource::name() {
    return name_;
}

void SoundSource::setMasterVolume(float volume) {
    masterFactor_ = volume;
    // Setting the unchanged own volume again makes the voice push the new product: 0.5 under a
    // master of 0.8 plays at 0.4.
    setVolume(this->volume());
}

uint32_t SoundSource::durationMs() {
    return formatInfo_.durationMs;
}

float SoundSource::masterVolume() {
    return masterFactor_;
}

void SoundSource::setEndHandler(EndHandler handler) {
    MutexGuard guard(*lock_);
    endHandler_ = std::move(handler);
}

void SoundSource::teardown() {
    lock_.reset();
    RefCountedObject::teardown();
}

Voice::Voice(SoundManager* manager, const String& name)
    : SoundSource(manager, name)
    , instances_(makeRef<ObjectList>())
    , volume_(mediaTexts::defaultVoiceVolume) {}

Ref<Voice> Voice::create(SoundManager* manager, const String& name, const AudioSourceOpener& opener,
                         const AudioSourceCloser& closer) {
    currentLogger()->log(mediaTexts::logVoiceCreated + name);
    Ref<Voice> voice = Ref<Voice>::adopt(new Voice(manager, name));
    AudioFormatInfo& info = voice->formatInfo_;
    // A hook that recognises the name fills in the format itself, and the source is then not
    // opened for probing.
    if (customFormatHook && customFormatHook(name, &info)) {
        host::Sleep(0);
    } else {
        const String source = stripQueryPart(name);
        Ref<Stream> stream;
        try {
            stream = audioStreamManager().openStream(manager, source, opener);
        } catch (const Exception&) {
            // A source that cannot be opened makes an invalid voice, like one of an unknown format.
        }
        if (stream) {
            probeAudioFormat(stream.get(), extractFileExt(source), info);
            // Used for the probe alone; each playback instance opens the source anew.
            audioStreamManager().closeStream(manager, std::move(stream), closer);
        }
    }
    if (info.typeCode == audioTypeNone) return voice;
    try {
        // Made now so that the voice proves its decoder and output before it counts as valid; the
        // first play or seek then uses this instance.
        voice->startInstance();
    } catch (...) {
        // The half-made voice is not in the manager's list: its teardown must not look for it.
        voice->manager_ = nullptr;
        throw;
    }
    voice->valid_ = voice->instanceCount() == 1;
    return voice;
}

PlaybackInstance* Voice::newest() const {
    return static_cast<PlaybackInstance*>(instances_->last());
}

bool Voice::startInstance() {
    MutexGuard guard(*lock_);
    SoundManager* owner = manager_;
    // A voice its manager has let go has no device to play on.
    if (!owner || !owner->device()) return false;
    Ref<PlaybackInstance> instance = PlaybackInstance::create(this, *owner->device(), formatInfo_);
    if (!instance->wasCreated()) return false;
    // An instance that fails here is not listed yet and goes with its local reference. On success
    // detach passes that reference to the list, and removeInstance or fadeOutAll frees it later.
    if (!instance->open(name_)) return false;
    instance->setGain(volume_ * masterFactor_);
    instances_->add(instance.detach());
    return true;
}

bool Voice::play(int32_t fadeInMs) {
    MutexGuard guard(*lock_);
    PlaybackInstance* instance = newest();
    if (instance && instance->state() == PlaybackInstance::statePlaying) return false;
    // A new instance, as left by create or by a seek while not playing, skips this and starts
    // where it stands. A stopping one cannot be revived: a fresh one takes over at the saved place
    // while the old one fades beneath it.
    if (!instance || instance->state() == PlaybackInstance::stateStopping) {
        if (!startInstance()) return false;
        newest()->seek(savedPosition_);
    }
    newest()->fadeIn(fadeInMs);
    return true;
}

bool Voice::stop(int32_t fadeOutMs) {
    MutexGuard guard(*lock_);
    PlaybackInstance* instance = newest();
    if (!instance || instance->state() != PlaybackInstance::statePlaying) return false;
    // Taken before the fade, so that play resumes where stop was called and the faded stretch is
    // heard again.
    savedPosition_ = instance->position();
    instance->fadeOut(fadeOutMs);
    return true;
}

void Voice::seek(int32_t ms) {
    MutexGuard guard(*lock_);
    PlaybackInstance* instance = newest();
    if (instance && instance->state() == PlaybackInstance::stateNew) {
        instance->seek(ms);
        return;
    }
    // A playing voice goes on at the new place at once, with both instances sounding during the
    // cross-fade. From a stopped or finished voice the new instance merely waits at ms for play.
    const bool crossFade = instance && instance->state() == PlaybackInstance::statePlaying;
    if (crossFade) instance->fadeOut(mediaTexts::crossFadeMs);
    if (!startInstance()) return;
    newest()->seek(ms);
    if (crossFade) newest()->fadeIn(mediaTexts::crossFadeMs);
}

int32_t Voice::position() {
    MutexGuard guard(*lock_);
    // A stopping instance plays on past the point where the voice stopped, which is where it
    // resumes: that stays the position.
    PlaybackInstance* instance = newest();
    if (instance && instance->state() != PlaybackInstance::stateStopping) savedPosition_ = instance->position();
    return savedPosition_;
}

bool Voice::isPlaying() {
    MutexGuard guard(*lock_);
    PlaybackInstance* instance = newest();
    return instance && instance->state() == PlaybackInstance::statePlaying;
}

float Voice::volume() {
    return volume_;
}

void Voice::setVolume(float volume) {
    volume_ = volume;
    pushGain();
}

void Voice::pushGain() {
    MutexGuard guard(*lock_);
    // Older instances that are fading out keep the gain they had.
    if (PlaybackInstance* instance = newest()) instance->setGain(volume_ * masterFactor_);
}

void Voice::removeInstance(PlaybackInstance* instance) {
    bool found = false;
    {
        MutexGuard guard(*lock_);
        found = instances_->remove(instance) >= 0;
        if (found) {
            // Only an instance that played to its end moves the voice on: a stopped one's position
            // was saved when it stopped, and one faded out by a seek is not where the voice is.
            if (instance->state() == PlaybackInstance::statePlaying) savedPosition_ = instance->position();
            // Runs with the voice's lock held, so a handler must not wait for another thread that
            // needs this voice. The instance has left the list, so a handler that calls play does
            // not find it there.
            if (instance->reachedEnd() && endHandler_) endHandler_(*this);
            // Within the lock because the instance's teardown still asks the voice for its
            // manager: a voice being freed polls instanceCount, which cannot see the empty list
            // before this is done.
            instance->free();
        }
    }
    ZT_ASSERT(found, "the playback instance given back is not one of the voice's");
}

void Voice::fadeOutAll() {
    // Backwards, so that removing an entry does not shift those still to be visited. The caller
    // holds the lock.
    for (int32_t i = instances_->count() - 1; i >= 0; --i) {
        auto* instance = static_cast<PlaybackInstance*>(instances_->get(i));
        // An instance that has not started gets no fills, so it would never reach its drain; it is
        // freed directly.
        if (instance->state() == PlaybackInstance::stateNew) {
            instances_->removeAt(i);
            instance->free();
        } else {
            instance->fadeOut(mediaTexts::crossFadeMs);
        }
    }
}

void Voice::leaveManager() {
    MutexGuard guard(*lock_);
    manager_ = nullptr;
    fadeOutAll();
}

int32_t Voice::instanceCount() {
    MutexGuard guard(*lock_);
    return instances_->count();
}

// The pointer is borrowed: once the lock is released, the worker may give the instance back and
// free it.
PlaybackInstance* Voice::newestInstance() {
    MutexGuard guard(*lock_);
    return newest();
}

int32_t Voice::savedPosition() {
    MutexGuard guard(*lock_);
    return savedPosition_;
}

void Voice::teardown() {
    // Out of the manager's list before anything goes, so that the manager no longer reaches it;
    // the manager stays known, so that the draining instances give their sources to its closer.
    if (SoundManager* owner = manager_) owner->removeVoice(this);
    {
        MutexGuard guard(*lock_);
        fadeOutAll();
    }
    int32_t polls = 0;
    while (instanceCount() > 0) {
        ZT_ASSERT(++polls <= mediaTexts::voiceDrainPollLimit, "a freed voice's instances did not drain");
        // Slept without the lock, which the worker needs in removeInstance to empty the list.
        host::Sleep(mediaTexts::voiceDrainPollMs);
    }
    {
        MutexGuard guard(*lock_);
        instances_.reset();
    }
    SoundSource::teardown();
}

} // namespace zt
