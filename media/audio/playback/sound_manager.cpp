/*
 * Hands out voices that share one output device and one master volume, and keeps a list of them
 * without owning them. createVoice builds a voice, gives it the master volume and lists it; the
 * voice's own teardown calls removeVoice. If the manager goes first, its teardown cuts each listed
 * voice loose instead. The manager's lock guards the list and the making of the clock.
 */
#include "media/audio/playback/sound_manager.h"

#include <cmath>
#include <utility>

#include "foundation/core/assert.h"
#include "foundation/core/errors.h"
#include "media/media_texts.h"

namespace zt {

SoundManagerFactory soundManagerHook = nullptr;

Ref<SoundManager> SoundManager::create() {
    Ref<SoundManager> manager = Ref<SoundManager>::adopt(new SoundManager);
    manager->voices_ = makeRef<ObjectList>();
    manager->lock_ = makeRef<Mutex>();
    manager->masterVolume_ = mediaTexts::defaultVoiceVolume;
    if (soundDeviceHook) manager->device_ = soundDeviceHook();
    return manager;
}

bool SoundManager::isDeviceReady() {
    return device_ && device_->isReady();
}

Ref<Voice> SoundManager::createVoice(const String& name, int32_t startArgument) {
    if (!isDeviceReady()) return nullptr;
    const AudioSourceOpener opener = sourceOpener();
    const AudioSourceCloser closer = sourceCloser();
    // Built before the lock is taken, so that a slow source does not hold up the other users of
    // the manager.
    Ref<Voice> voice = Voice::create(this, name, opener, closer);
    if (!voice->isValid()) {
        // The voice was not listed, and removeVoice asserts that it finds its voice; without a
        // manager the voice's teardown does not call it.
        voice->leaveManager();
        return nullptr;
    }
    // Held from reading the volume until the voice is listed. setMasterVolume stores its value
    // before it takes this lock, so a change made meanwhile is either read here or reaches the
    // voice through the list.
    MutexGuard guard(*lock_);
    const float master = masterVolume_;
    // NaN differs from everything, the default too: it is pushed like any other value.
    if (!(master == mediaTexts::defaultVoiceVolume)) voice->setMasterVolume(master);
    if (startArgument != -1) voice->seek(startArgument);
    // The list holds no reference: the voice belongs to its holder, whose free takes it out.
    voices_->add(voice.get());
    return voice;
}

void SoundManager::removeVoice(Voice* voice) {
    if (!voice || !isDeviceReady()) return;
    bool found = false;
    {
        MutexGuard guard(*lock_);
        found = voices_->remove(voice) >= 0;
    }
    ZT_ASSERT(found, "the voice to remove is not one of the sound manager's");
}

float SoundManager::masterVolume() {
    return masterVolume_;
}

void SoundManager::setMasterVolume(float volume) {
    masterVolume_ = volume;
    MutexGuard guard(*lock_);
    for (int32_t i = 0; i < voices_->count(); ++i) static_cast<Voice*>(voices_->get(i))->setMasterVolume(volume);
}

int32_t SoundManager::voiceCount() {
    MutexGuard guard(*lock_);
    return voices_->count();
}

// The pointer stays the manager's and must not outlive it. A failed attempt is not remembered: the
// next call tries again.
ClockedSoundOutput* SoundManager::masterClock() {
    MutexGuard guard(*lock_);
    if (!clock_ && isDeviceReady()) {
        try {
            clock_ = device_->createClock();
        } catch (const Exception&) {
            clock_.reset();
        }
    }
    return clock_.get();
}

double SoundManager::startMasterClock() {
    ClockedSoundOutput* clock = masterClock();
    if (!clock) return mediaTexts::masterClockFallbackMs;
    if (!clock->isPlaying()) clock->start();
    return clock->smoothClock();
}

AudioSourceOpener SoundManager::sourceOpener() {
    return opener_;
}

AudioSourceCloser SoundManager::sourceCloser() {
    return closer_;
}

void SoundManager::setSourceOpener(const AudioSourceOpener& opener) {
    opener_ = opener;
}

void SoundManager::setSourceCloser(const AudioSourceCloser& closer) {
    closer_ = closer;
}

void SoundManager::teardown() {
    {
        MutexGuard guard(*lock_);
        // Freeing the voices here would free what their holders still hold: they are let go, and
        // what they play fades out as their own teardown would have made it.
        for (int32_t i = 0; i < voices_->count(); ++i) static_cast<Voice*>(voices_->get(i))->leaveManager();
        voices_->dropAll();
    }
    clock_.reset();
    voices_.reset();
    lock_.reset();
    device_.reset();
    RefCountedObject::teardown();
}

Ref<SoundManager> createSoundManager() {
    // Outside the try block, so an exception from the device hook reaches the caller, while a
    // failing clock gives null.
    Ref<SoundManager> manager = SoundManager::create();
    try {
        if (!manager->device()) return nullptr;
        manager->device()->createClock().reset();
    } catch (const Exception&) {
        return nullptr;
    }
    return manager;
}

void startSoundManagerModule() {
    soundManagerHook = createSoundManager;
}

void stopSoundManagerModule() {
    soundManagerHook = nullptr;
}

} // namespace zt
