#include "media/audio/ffmpeg/ffmpeg_audio_module.h"

#include <gtest/gtest.h>

#include "tests/support/test_main.h"

namespace zt::test {
namespace {

TEST(FFmpegAudioModule, TheSoundLogLivesFromTheModulesStartToItsEnd) {
    // A plain logger, apart from the process's log: its lines go nowhere until told where.
    Logger& log = soundLog();
    EXPECT_EQ(log.className(), "Logger");
    EXPECT_NE(&log, currentLogger());
    log.log(u"dropped");

    stopFFmpegAudioModule();
    EXPECT_ASSERTION(soundLog(), "has not started");
    startFFmpegAudioModule();
    EXPECT_NO_THROW(soundLog());
}

} // namespace
} // namespace zt::test
