/*
 * Tests a sound buffer through its interface: cursors, locks, volume, loss and restore, and the
 * checks made on creation. The RecordedSound fixture owns the sound object and the buffers from
 * makeBuffer, and each test moves the device clock with advance or play and then compares cursors
 * or recorded samples. The write cursor shows how far the mixer has read and the play cursor how
 * much of that has been heard, so the two move apart by what is queued in the device. Cursors and
 * lock offsets are in bytes, which is why expected values are written as frames times the frame
 * size.
 */
#include "host/dsound/sound_buffer.h"

#include <gtest/gtest.h>

#include "host/dsound/faults.h"
#include "tests/host/dsound/recorded_sound.h"

namespace host::dsound::test {
namespace {

using SoundBuffers = RecordedSound;

// The recording device pulls 480 frames (10 ms) at a time and keeps one period queued: opening
// pulls device frames 0..479, so a buffer played at once enters the mix at device frame 480.
TEST_F(SoundBuffers, CursorsFollowTheDeviceAcrossWrapStopAndNewPositions) {
    // 48 kHz 16-bit stereo, 9600 frames (200 ms): 4 bytes a frame, one source frame per output.
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 2, 16), 9600);
    // makeBuffer answers null when creation fails, and the steps below would call through it.
    ASSERT_TRUE(buffer);
    // The actions are void functions because the ASSERT macros return from the function they stand
    // in; a failed one therefore leaves only its own step, and the loop goes on to compare the
    // cursors.
    struct Step {
        const char* what;
        std::function<void()> action;
        Cursors expected;
    };
    // Each step starts from the state the one before left, so they can't be reordered or run
    // alone. A new position is rounded down to a whole frame: 4003 becomes 4000, which is frame
    // 1000. The next pull reads 480 frames from there, giving 1480 x 4 = 5920 for the write
    // cursor, while the play cursor waits at 4000 until the sound queued earlier has been heard.
    const Step steps[] = {
        {"idle", [] {}, {0, 0}},
        {"played, not pulled yet", [&] { ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK); }, {0, 0}},
        // Heard 480: the buffer's first frames are what the device plays next.
        {"first pull", [&] { device.advance(10); }, {0, 480 * 4}},
        {"second pull", [&] { device.advance(10); }, {480 * 4, 960 * 4}},
        // Heard 9600, read 9600: the write cursor wrapped to 0.
        {"write cursor wraps", [&] { device.advance(180); }, {9120 * 4, 0}},
        // Between pulls the play cursor moves on with the device clock: heard 9840.
        {"half a period on", [&] { device.advance(5); }, {9360 * 4, 480 * 4}},
        {"stopped at the play cursor", [&] { ASSERT_EQ(buffer->Stop(), DS_OK); }, {9360 * 4, 9360 * 4}},
        {"stopped stands", [&] { device.advance(50); }, {9360 * 4, 9360 * 4}},
        // Playing again enters the mix at device frame 10560, after the queued period is heard.
        {"played again",
         [&] {
             // The mixer reads 480 frames from 9360, and 9840 wraps to 240 in the ring of 9600.
             // Since the 5 ms step the clock stands between two pulls with 720 frames (15 ms)
             // queued, so 10 ms later nothing of the new start has been heard and the play cursor
             // hasn't moved. The same offset makes the last step hear only 240 frames, from 1000
             // to 1240.
             ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
             device.advance(10);
         },
         {9360 * 4, 240 * 4}},
        {"position set while playing", [&] { ASSERT_EQ(buffer->SetCurrentPosition(4000 + 3), DS_OK); }, {4000, 4000}},
        {"pulled from the position", [&] { device.advance(10); }, {4000, 5920}},
        {"heard from the position", [&] { device.advance(10); }, {1240 * 4, 1960 * 4}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(cursorsOf(buffer), step.expected);
    }
}

TEST_F(SoundBuffers, InterpolatingBuffersReadAheadOfWhatTheyPlay) {
    // 44.1 kHz 16-bit stereo: 441 source frames per 480 outputs; interpolation needs the frame
    // before each position (silent at the start) and two after it.
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(44100, 2, 16), 44100);
    // The first pull reads 441 + 2 = 443 frames. The two extra frames are kept for the next pull,
    // which therefore reads 441 more and ends at 884 rather than 886.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device.advance(10);
    EXPECT_EQ(cursorsOf(buffer), (Cursors{0, 443 * 4}));
    device.advance(10);
    EXPECT_EQ(cursorsOf(buffer), (Cursors{441 * 4, 884 * 4}));
    DWORD write = 0;
    // Either cursor may be left out, but not both.
    EXPECT_EQ(buffer->GetCurrentPosition(nullptr, &write), DS_OK);
    EXPECT_EQ(write, 884u * 4);
    EXPECT_EQ(buffer->GetCurrentPosition(nullptr, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(SoundBuffers, ALockSplitsAtTheWrap) {
    // 8-bit mono, 1000 bytes.
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(8000, 1, 8), 1000);
    // A successful lock gives bytes1 from offset1 up to the end of the ring at most, and bytes2
    // from the start of the ring.
    struct Case {
        DWORD offset, bytes, flags;
        HRESULT result;
        DWORD offset1, bytes1, bytes2;
    };
    // 800 + 400 runs 200 bytes past the end, so it splits into 200 and 200. With
    // DSBLOCK_ENTIREBUFFER the byte count is ignored but the offset still counts: from 500 the
    // whole ring comes as 500 and 500. Without that flag a count of 0 is refused, as are an offset
    // equal to the size and a count above it.
    const Case cases[] = {
        {0, 1000, 0, DS_OK, 0, 1000, 0},           {0, 400, 0, DS_OK, 0, 400, 0},
        {600, 400, 0, DS_OK, 600, 400, 0},         {800, 400, 0, DS_OK, 800, 200, 200},
        {999, 1000, 0, DS_OK, 999, 1, 999},        {500, 0, DSBLOCK_ENTIREBUFFER, DS_OK, 500, 500, 500},
        {1000, 1, 0, DSERR_INVALIDPARAM, 0, 0, 0}, {0, 1001, 0, DSERR_INVALIDPARAM, 0, 0, 0},
        {0, 0, 0, DSERR_INVALIDPARAM, 0, 0, 0},
    };
    void* start = nullptr;
    DWORD all = 0;
    // Locking everything from offset 0 gives the address of the ring's first byte, against which
    // the parts below are checked. It is not unlocked, and the later locks succeed all the same.
    ASSERT_EQ(buffer->Lock(0, 0, &start, &all, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(all, 1000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.bytes);
        void* p1 = nullptr;
        // A non-null start value shows that a lock without a second part sets the pointer to null.
        void* p2 = reinterpret_cast<void*>(1);
        DWORD n1 = 0, n2 = 0;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.result);
        if (c.result != DS_OK) continue;
        EXPECT_EQ(p1, static_cast<uint8_t*>(start) + c.offset1);
        EXPECT_EQ(n1, c.bytes1);
        EXPECT_EQ(p2, c.bytes2 ? start : nullptr);
        EXPECT_EQ(n2, c.bytes2);
        EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    }
    // Without room for a second part a wrapping lock gives the first part only.
    void* p1 = nullptr;
    DWORD n1 = 0;
    ASSERT_EQ(buffer->Lock(800, 400, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    EXPECT_EQ(n1, 200u);
    // Parts must be ones the buffer handed out.
    uint8_t elsewhere[4];
    EXPECT_EQ(buffer->Unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
    // The part starts at 800, so 201 bytes would end one past the ring's 1000.
    EXPECT_EQ(buffer->Unlock(p1, 201, nullptr, 0), DSERR_INVALIDPARAM);
    // A null second part must come with a length of 0.
    EXPECT_EQ(buffer->Unlock(p1, 200, nullptr, 5), DSERR_INVALIDPARAM);
}

TEST_F(SoundBuffers, ALockFromTheWriteCursorStartsWhereTheMixerReadsNext) {
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 2, 16), 4800);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device.advance(10);
    void* start = nullptr;
    DWORD all = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &start, &all, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    void* p1 = nullptr;
    DWORD n1 = 0;
    // The offset passed is 0, yet the lock starts at the write cursor, 480 frames in after one
    // pull.
    ASSERT_EQ(buffer->Lock(0, 16, &p1, &n1, nullptr, nullptr, DSBLOCK_FROMWRITECURSOR), DS_OK);
    EXPECT_EQ(p1, static_cast<uint8_t*>(start) + 480 * 4);
}

TEST_F(SoundBuffers, VolumeIsHundredthsOfADecibel) {
    // A constant half-scale signal on both sides.
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 2, 16), 4800, [](uint32_t, uint32_t) { return 16384; });
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    struct Case {
        LONG volume;
        int16_t heard;
    };
    // 16384 x 10^(v / 2000).
    const Case cases[] = {{0, 16384}, {-600, 8211}, {-2000, 1638}, {-9999, 0}, {-10000, 0}, {-1, 16365}};
    // For -600 the factor is 10^-0.3 = 0.5012, and 16384 x 0.5012 gives 8211. At -9999 the result
    // is about 0.16, which is already silence in 16-bit samples.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
        // 1 is outside the valid range, so a GetVolume that wrote nothing would be noticed.
        LONG volume = 1;
        ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
        EXPECT_EQ(volume, c.volume);
        // The next pull plays at the new volume.
        const std::vector<int16_t> out = play(10);
        ASSERT_EQ(out.size(), 960u);
        // The first and last samples agree, so the new volume holds for the whole pull.
        EXPECT_EQ(out.front(), c.heard);
        EXPECT_EQ(out.back(), c.heard);
    }
    // The range is -10000 to 0, both ends included; a refused value leaves the last accepted one,
    // -1, in place.
    for (LONG refused : {1, -10001}) EXPECT_EQ(buffer->SetVolume(refused), DSERR_INVALIDPARAM);
    LONG volume = 1;
    ASSERT_EQ(buffer->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -1);
    EXPECT_EQ(buffer->GetVolume(nullptr), DSERR_INVALIDPARAM);

    // Without DSBCAPS_CTRLVOLUME the volume can be neither set nor read.
    IDirectSoundBuffer* fixed = makeBuffer(pcmFormat(48000, 2, 16), 4800, nullptr, streamFlags & ~DSBCAPS_CTRLVOLUME);
    EXPECT_EQ(fixed->SetVolume(-600), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(fixed->GetVolume(&volume), DSERR_CONTROLUNAVAIL);
}

TEST_F(SoundBuffers, ALostBufferPlaysOnlyAfterRestore) {
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 2, 16), 4800);
    // The first Play uses up one of the two losses.
    loseNextPlays(2);
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    // Lost stays lost until restored, without using up the injected losses.
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(buffer->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    // The recovery loop callers run: restore and play again while the buffer is reported lost.
    int restores = 0;
    HRESULT result;
    // The buffer is still lost on entry, so the loop restores it, meets the second injected loss,
    // restores again and then plays: two restores. Had the repeated Play above used up that loss,
    // one would have been enough.
    while ((result = buffer->Play(0, 0, DSBPLAY_LOOPING)) == DSERR_BUFFERLOST) {
        ASSERT_EQ(buffer->Restore(), DS_OK);
        // The bound keeps a buffer that never recovers from hanging the test.
        ASSERT_LT(++restores, 10);
    }
    EXPECT_EQ(result, DS_OK);
    EXPECT_EQ(restores, 2);
    EXPECT_EQ(buffer->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    device.advance(20);
    EXPECT_EQ(cursorsOf(buffer), (Cursors{480 * 4, 960 * 4}));
}

TEST_F(SoundBuffers, PlayIsLoopingOnly) {
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 2, 16), 4800);
    // A missing looping flag is unsupported, whereas non-zero reserved arguments and unknown flag
    // bits are invalid parameters.
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_UNSUPPORTED);
    EXPECT_EQ(buffer->Play(1, 0, DSBPLAY_LOOPING), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Play(0, 1, DSBPLAY_LOOPING), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING | 4), DSERR_INVALIDPARAM);
    // The position must lie inside the ring; its size in bytes is the first value refused.
    EXPECT_EQ(buffer->SetCurrentPosition(4800 * 4), DSERR_INVALIDPARAM);
    // Playing a playing buffer changes nothing.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device.advance(10);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    EXPECT_EQ(cursorsOf(buffer), (Cursors{0, 480 * 4}));
}

TEST_F(SoundBuffers, AStalledDeviceStandsStill) {
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 2, 16), 9600);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device.advance(20);
    const Cursors before = cursorsOf(buffer);
    setDeviceStalled(true);
    // While stalled the device neither pulls nor moves its clock, so 100 ms leave no samples and
    // both cursors in place.
    EXPECT_TRUE(play(100).empty());
    EXPECT_EQ(cursorsOf(buffer), before);
    setDeviceStalled(false);
    EXPECT_EQ(play(10).size(), 960u);
    // The stalled time is not caught up: 10 ms move each cursor by exactly one period.
    EXPECT_EQ(cursorsOf(buffer), (Cursors{before.play + 480 * 4, before.write + 480 * 4}));
}

TEST_F(SoundBuffers, DescriptionsAreChecked) {
    // Each change spoils a valid description in one respect. Faults in the wave format give
    // DSERR_BADFORMAT, those in the description itself DSERR_INVALIDPARAM, and unwanted flags
    // DSERR_UNSUPPORTED.
    struct Case {
        const char* what;
        std::function<void(DSBUFFERDESC&, WAVEFORMATEX&)> change;
        HRESULT result;
    };
    const Case cases[] = {
        {"the program's stream", [](DSBUFFERDESC&, WAVEFORMATEX&) {}, DS_OK},
        {"8-bit, 8 channels, 100 Hz",
         [](DSBUFFERDESC& d, WAVEFORMATEX& f) {
             // 100 Hz and 8 channels are the accepted limits; 99 Hz and 9 channels are refused
             // further down. A frame is 8 bytes here, so 800 bytes hold 100 whole frames.
             f = pcmFormat(100, 8, 8);
             d.dwBufferBytes = 800;
         },
         DS_OK},
        {"192 kHz", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = pcmFormat(192000, 2, 16); }, DS_OK},
        {"no flags", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags = 0; }, DS_OK},
        {"size field", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwSize = 36; }, DSERR_INVALIDPARAM},
        {"no format", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.lpwfxFormat = nullptr; }, DSERR_INVALIDPARAM},
        {"primary buffer", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= DSBCAPS_PRIMARYBUFFER; },
         DSERR_UNSUPPORTED},
        {"pan control", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= 0x40; }, DSERR_UNSUPPORTED},
        {"not PCM", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.wFormatTag = 2; }, DSERR_BADFORMAT},
        {"24-bit", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = pcmFormat(44100, 2, 24); }, DSERR_BADFORMAT},
        {"no channels", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = pcmFormat(44100, 0, 16); }, DSERR_BADFORMAT},
        {"9 channels", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = pcmFormat(44100, 9, 16); }, DSERR_BADFORMAT},
        {"99 Hz", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = pcmFormat(99, 2, 16); }, DSERR_BADFORMAT},
        {"192001 Hz", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = pcmFormat(192001, 2, 16); }, DSERR_BADFORMAT},
        {"block align", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nBlockAlign = 2; }, DSERR_BADFORMAT},
        {"bytes per second", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nAvgBytesPerSec += 4; }, DSERR_BADFORMAT},
        {"part of a frame", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes += 2; }, DSERR_INVALIDPARAM},
        {"too small",
         [](DSBUFFERDESC& d, WAVEFORMATEX& f) {
             // With frames of one byte any size is a whole number of frames, so only the size
             // limit can cause the refusal.
             f = pcmFormat(8000, 1, 8);
             d.dwBufferBytes = DSBSIZE_MIN - 1;
         },
         DSERR_INVALIDPARAM},
        {"too large",
         [](DSBUFFERDESC& d, WAVEFORMATEX& f) {
             f = pcmFormat(8000, 1, 8);
             d.dwBufferBytes = DSBSIZE_MAX + 1;
         },
         DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both structures are made anew for each case, because the change writes into them.
        WAVEFORMATEX format = pcmFormat(44100, 2, 16);
        DSBUFFERDESC description{sizeof(DSBUFFERDESC), streamFlags, 2 * format.nAvgBytesPerSec, 0, &format, GUID_NULL};
        c.change(description, format);
        IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), c.result);
        // The pointer starts non-null, so this also checks that a refused creation clears it.
        EXPECT_EQ(buffer != nullptr, c.result == DS_OK);
        if (buffer) buffer->Release();
    }
    WAVEFORMATEX format = pcmFormat(44100, 2, 16);
    DSBUFFERDESC description{sizeof(DSBUFFERDESC), streamFlags, 352800, 0, &format, GUID_NULL};
    EXPECT_EQ(sound->CreateSoundBuffer(&description, nullptr, nullptr), DSERR_INVALIDPARAM);
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, sound), DSERR_NOAGGREGATION);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(SoundBuffers, InjectedCreationFailuresComeFirst) {
    WAVEFORMATEX format = pcmFormat(44100, 2, 16);
    DSBUFFERDESC description{sizeof(DSBUFFERDESC), streamFlags, 352800, 0, &format, GUID_NULL};
    // The description is valid, so the one injected failure alone explains the error, and the same
    // call then succeeds.
    failNextBufferCreations(1);
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DSERR_OUTOFMEMORY);
    EXPECT_EQ(buffer, nullptr);
    ASSERT_EQ(sound->CreateSoundBuffer(&description, &buffer, nullptr), DS_OK);
    buffer->Release();
}

TEST_F(SoundBuffers, ABufferKeepsTheDeviceAfterTheSoundObjectIsGone) {
    IDirectSoundBuffer* buffer = makeBuffer(pcmFormat(48000, 2, 16), 4800, [](uint32_t, uint32_t) { return 100; });
    // The count reaches 0 although a buffer exists, so buffers hold no reference on the sound
    // object.
    EXPECT_EQ(sound->Release(), 0u);
    // Keeps TearDown from releasing the object a second time.
    sound = nullptr;
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const std::vector<int16_t> out = play(10);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), 100);
    // The extra reference is given back at once; the last one belongs to the fixture, which
    // releases it in TearDown.
    EXPECT_EQ(buffer->AddRef(), 2u);
    EXPECT_EQ(buffer->Release(), 1u);
}

} // namespace
} // namespace host::dsound::test
