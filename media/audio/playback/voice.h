#pragma once
// A voice is one named sound of a document: probed once for its format when it is made, then
// played with a fade-in, stopped with a fade-out, repositioned and given a volume. It never plays
// by itself: every start, and every seek while it plays, makes a new PlaybackInstance, so that
// the old one can fade out while the new one fades in. The newest instance is the voice's state;
// the older ones are fading out or drained, waiting for the audio worker to give them back.
#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "foundation/threads/sync.h"
#include "media/audio/format/audio_format_info.h"
#include "media/audio/streams/audio_stream_manager.h"

namespace zt {

class PlaybackInstance;
class SoundManager;
class Voice;

// Fills the format info of a source the application knows itself; true when it handled the name.
// Null unless the application sets it.
using CustomFormatHook = bool (*)(const String& name, AudioFormatInfo* info);
extern CustomFormatHook customFormatHook;

// The named, probed half of a voice. The gain of every instance is volume × master factor.
class SoundSource : public RefCountedObject {
public:
    // Called on the audio worker thread, with the voice's lock held, when an instance that
    // reached the end of its source is given back.
    using EndHandler = std::function<void(Voice& voice)>;

    // Null once the manager has let the voice go.
    virtual SoundManager* manager();
    virtual String name();
    virtual float volume() = 0;
    virtual void setVolume(float volume) = 0;
    virtual bool play(int32_t fadeInMs) = 0;
    virtual bool stop(int32_t fadeOutMs) = 0;
    // The operation the start argument of createVoice goes to.
    virtual void seek(int32_t ms) = 0;
    virtual int32_t position() = 0;
    virtual void setMasterVolume(float volume);
    virtual bool isPlaying() = 0;
    virtual uint32_t durationMs();
    virtual float masterVolume();

    bool isValid() const { return valid_; }
    const AudioFormatInfo& formatInfo() const { return formatInfo_; }
    void setEndHandler(EndHandler handler);

protected:
    SoundSource(SoundManager* manager, const String& name);
    // Frees the lock.
    void teardown() override;

    EndHandler endHandler_;
    std::atomic<float> masterFactor_;
    bool valid_ = false;
    AudioFormatInfo formatInfo_{};
    Ref<Mutex> lock_;
    std::atomic<SoundManager*> manager_;
    String name_;
};

class Voice : public SoundSource {
public:
    // Probes the source (the custom-format hook first, when set) and starts a first instance to
    // prove that it plays; isValid tells whether it does. An exception while that instance opens
    // its source passes through.
    static Ref<Voice> create(SoundManager* manager, const String& name, const AudioSourceOpener& opener,
                             const AudioSourceCloser& closer);

    float volume() override;
    void setVolume(float volume) override;
    // False when the voice is playing already or no instance can be started.
    bool play(int32_t fadeInMs) override;
    // False unless the voice is playing; the position becomes where the next play begins.
    bool stop(int32_t fadeOutMs) override;
    // Positions an idle voice; a playing one cross-fades over 10 ms to ms.
    void seek(int32_t ms) override;
    // The newest instance's position, which is where the next start begins; while the voice fades
    // out, where it stopped.
    int32_t position() override;
    bool isPlaying() override;

    // The audio worker gives back an instance that has drained; the voice frees it. One that
    // played to its end leaves the voice at its position.
    void removeInstance(PlaybackInstance* instance);
    // The manager lets the voice go: playing instances fade out over 10 ms, the others go, and
    // the voice starts none any more.
    void leaveManager();

    int32_t instanceCount();
    // The instance that is the voice's state, or null; it stays the voice's.
    PlaybackInstance* newestInstance();
    // The saved position: where the next start begins.
    int32_t savedPosition();

protected:
    // Leaves the manager, fades out what plays over 10 ms and waits until the worker has given
    // every instance back.
    void teardown() override;

private:
    Voice(SoundManager* manager, const String& name);

    PlaybackInstance* newest() const;
    // Appends a new instance at the voice's gain; false when none could be made.
    bool startInstance();
    // Instances in state 0 go at once, the others fade out over 10 ms. Under the lock.
    void fadeOutAll();
    void pushGain();

    Ref<ObjectList> instances_;
    int32_t savedPosition_ = 0;
    std::atomic<float> volume_;
};

} // namespace zt
