/*
 * Checks how a DirectSound device is created: the window it shares with other devices, the log
 * lines around its calls, and the result when the create function cannot be found. The fixture has
 * already made one ready device, so each test here creates a further one beside it.
 */
#include "media/audio/output/sound_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/core/errors.h"
#include "foundation/core/types.h"
#include "host/winsys/libraries.h"
#include "host/winsys/windows.h"
#include "media/audio/ffmpeg/ffmpeg_audio_module.h"
#include "media/audio/output/timer_thread.h"
#include "tests/media/audio/output/sound_output_fixture.h"

namespace zt {
namespace {

using test::SoundOutputTest;

TEST_F(SoundOutputTest, DeviceIsReadyOnTheSharedHiddenWindowOffTheScreen) {
    const host::HWND window = soundWindowHandle();
    ASSERT_TRUE(host::IsWindow(window));
    EXPECT_FALSE(host::IsWindowVisible(window));
    host::RECT r;
    host::GetWindowRect(window, &r);
    EXPECT_EQ(r, (host::RECT{-16, -16, 12, 12}));
    // A second device shares the window.
    Ref<DirectSoundDevice> second = createSoundDevice();
    EXPECT_TRUE(second->isReady());
    EXPECT_EQ(soundWindowHandle(), window);
    EXPECT_EQ(soundDeviceHook, &createSoundDevice);
}

TEST_F(SoundOutputTest, EveryCallIsLoggedBeforeAndAfter) {
    std::vector<String> lines;
    // The output is set before the device is created, because the calls of interest happen during
    // creation.
    soundLog().setLineOutput([&](const String& line) { lines.push_back(line); });
    Ref<DirectSoundDevice> logged = createSoundDevice();
    // The first callback refers to the local `lines`, so it must be replaced before that vector
    // goes away.
    soundLog().setLineOutput([](const String&) {});
    auto has = [&](const String& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const String& l) { return l.find(text) != l.npos; });
    };
    EXPECT_TRUE(has(u"DirectSound: DirectSoundCreate8"));
    EXPECT_TRUE(has(u"DirectSound: done DirectSoundCreate8, result 0"));
    EXPECT_TRUE(has(u"DirectSound: SetCooperativeLevel"));
    EXPECT_TRUE(has(u"DirectSound: done SetCooperativeLevel, result 0"));
}

TEST_F(SoundOutputTest, HiddenCreateEntryGivesADeviceThatIsNotReady) {
    host::setProcedureHidden(u"dsound", "DirectSoundCreate8", true);
    // The create function is looked up when the module starts, so hiding it takes effect only
    // after a restart.
    stopSoundTimerModule();
    startSoundTimerModule();
    EXPECT_EQ(runtimeSoundCreateFunction(), nullptr);
    Ref<DirectSoundDevice> silent = createSoundDevice();
    EXPECT_FALSE(silent->isReady());
    EXPECT_EQ(silent->soundObject(), nullptr);
    EXPECT_THROW(silent->createClock(), Exception);
    // The entry must be visible again before this restart, or the lookup would fail once more and
    // later tests would get silent devices.
    host::showAllLibraries();
    stopSoundTimerModule();
    startSoundTimerModule();
    EXPECT_NE(runtimeSoundCreateFunction(), nullptr);
}

} // namespace
} // namespace zt
