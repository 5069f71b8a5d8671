/*
 * Tests the life of the sound object, from DirectSoundCreate8 to the last Release, and the lookup
 * of that function through LoadLibraryW and GetProcAddress. The fixture makes a recording device
 * the audio backend, and its time moves when a test calls advance, so frame counts can be compared
 * exactly. All sound objects share that one device, so each test releases what it creates before
 * the fixture takes the backend away.
 */
#include <gtest/gtest.h>

#include "host/dsound/backends/audio_device.h"
#include "host/dsound/backends/recording_backend.h"
#include "host/dsound/dsound.h"
#include "host/kernel/errors.h"
#include "host/winsys/libraries.h"

namespace host::dsound::test {
namespace {

class SoundObjects : public ::testing::Test {
protected:
    void SetUp() override { useAudioBackend(&device); }
    // The backend is unset before the device member is destroyed, and what a test hid from the
    // loader is shown again for later tests.
    void TearDown() override {
        useAudioBackend(nullptr);
        showAllLibraries();
    }
    RecordingAudioBackend device;
};

TEST_F(SoundObjects, CreateChecksItsArguments) {
    // Starting from a non-null value proves that a refused call clears the caller's pointer.
    IDirectSound8* sound = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
    int outer = 0;
    EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, &outer), DSERR_NOAGGREGATION);
    EXPECT_EQ(sound, nullptr);
    const GUID other{1, 2, 3, {4}};
    EXPECT_EQ(DirectSoundCreate8(&other, &sound, nullptr), DSERR_NODRIVER);
    ASSERT_EQ(DirectSoundCreate8(&GUID_NULL, &sound, nullptr), DS_OK);
    EXPECT_EQ(sound->SetCooperativeLevel(0, DSSCL_PRIORITY), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound->SetCooperativeLevel(0x1234, 3), DSERR_INVALIDPARAM);
    EXPECT_EQ(sound->SetCooperativeLevel(0x1234, DSSCL_PRIORITY), DS_OK);
    EXPECT_EQ(sound->AddRef(), 2u);
    EXPECT_EQ(sound->Release(), 1u);
    EXPECT_EQ(sound->Release(), 0u);
}

TEST_F(SoundObjects, NoDeviceNoObject) {
    device.setOpenFails(true);
    IDirectSound8* sound = reinterpret_cast<IDirectSound8*>(1);
    EXPECT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(sound, nullptr);
    device.setOpenFails(false);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &sound, nullptr), DS_OK);
    sound->Release();
}

TEST_F(SoundObjects, TheDeviceOpensWithTheFirstObjectAndClosesWithTheLast) {
    IDirectSound8* first = nullptr;
    IDirectSound8* second = nullptr;
    ASSERT_EQ(DirectSoundCreate8(nullptr, &first, nullptr), DS_OK);
    // 10 ms at 48 kHz is 480 frames.
    device.advance(10);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &second, nullptr), DS_OK);
    // One device: the second object joins it rather than opening it again.
    EXPECT_EQ(device.framesHeard(), 480u);
    first->Release();
    device.advance(10);
    EXPECT_EQ(device.framesHeard(), 960u);
    second->Release();
    // With the last reference gone the device stops pulling, so another 10 ms must add no samples.
    const std::size_t kept = device.output().size();
    device.advance(10);
    EXPECT_EQ(device.output().size(), kept);
}

TEST_F(SoundObjects, TheCreateFunctionIsAnEntryOfTheSoundLibrary) {
    // Neither case nor the ending matters in a library name: DSOUND.DLL, dsound and dsound.dll all
    // reach the same library here.
    HMODULE library = LoadLibraryW(u"DSOUND.DLL");
    ASSERT_NE(library, 0u);
    auto create = reinterpret_cast<DirectSoundCreate8Proc>(GetProcAddress(library, "DirectSoundCreate8"));
    ASSERT_EQ(create, &DirectSoundCreate8);
    IDirectSound8* sound = nullptr;
    ASSERT_EQ(create(nullptr, &sound, nullptr), DS_OK);
    sound->Release();
    EXPECT_EQ(GetProcAddress(library, "DirectSoundCreate"), nullptr);
    setProcedureHidden(u"dsound", "DirectSoundCreate8", true);
    EXPECT_EQ(GetProcAddress(library, "DirectSoundCreate8"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    FreeLibrary(library);
    setLibraryHidden(u"dsound.dll", true);
    EXPECT_EQ(LoadLibraryW(u"dsound"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace
} // namespace host::dsound::test
