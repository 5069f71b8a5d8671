/*
 * Pins down, by tables, the arithmetic of scaling 16-bit and 8-bit samples by a gain and of
 * estimating how many milliseconds queued audio takes to drain. All three results are rounded to
 * the nearest whole number, a tie going to the even one, so positive and negative samples shrink
 * alike.
 */
#include "media/audio/playback/gain_ramp.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

TEST(GainRamp, SamplesRoundToNearestWithTiesToEven) {
    struct Case16 {
        int16_t sample;
        float gain;
        int16_t scaled;
    };
    // The ends of the range come back unchanged at gain 1, so full scale neither wraps nor loses a
    // step.
    for (const Case16& c : {
             Case16{10000, 1.0f, 10000},
             Case16{10000, 0.0f, 0},
             Case16{3, 0.5f, 2}, // 1.5 up to 2
             Case16{5, 0.5f, 2}, // 2.5 down to 2
             Case16{-3, 0.5f, -2},
             Case16{-5, 0.5f, -2},
             Case16{7, 0.25f, 2}, // 1.75
             Case16{32767, 1.0f, 32767},
             Case16{-32768, 1.0f, -32768},
             Case16{-32768, 0.5f, -16384},
         })
        EXPECT_EQ(scaleSample16(c.sample, c.gain), c.scaled) << c.sample << " x " << c.gain;

    struct Case8 {
        uint8_t sample;
        float gain;
        uint8_t scaled;
    };
    // The distance from 128 is what gets scaled: 0 at gain 0.5 is 128 - 64 = 64, and gain 0 gives
    // 128 whatever the sample.
    for (const Case8& c : {
             Case8{128, 0.3f, 128}, // silence stays silence
             Case8{255, 1.0f, 255}, Case8{0, 1.0f, 0}, Case8{255, 0.0f, 128}, Case8{0, 0.0f, 128},
             Case8{131, 0.5f, 130},                     // 128 + round(1.5) = 130
             Case8{133, 0.5f, 130},                     // 128 + round(2.5) = 130
             Case8{125, 0.5f, 126},                     // 128 - round(1.5) = 126
             Case8{123, 0.5f, 126},                     // 128 - round(2.5) = 126
             Case8{0, 0.5f, 64}, Case8{255, 0.5f, 192}, // 128 + round(63.5) = 192
         })
        EXPECT_EQ(scaleSample8(c.sample, c.gain), c.scaled) << int(c.sample) << " x " << c.gain;
}

TEST(GainRamp, DrainTimeRoundsTiesToEvenAndTakesNothingAsUnknown) {
    struct Case {
        int64_t queued;
        uint32_t bytesPerSecond;
        int32_t ms;
    };
    // The time is queued * 1000 / bytesPerSecond, rounded, plus a margin of 20. A rounded time of
    // 0 is replaced by 2000 before the margin, so the result drops from 2020 at 88 bytes to 21 at
    // 89.
    for (const Case& c : {
             Case{4410, 176400, 45}, // 25 ms and the margin
             Case{441, 176400, 22},  // 2.5 ms to 2
             Case{617, 176400, 23},  // 3.4977 ms to 3
             Case{0, 176400, 2020},  // nothing queued: unknown
             Case{1, 176400, 2020},  // rounds to 0
             Case{88, 176400, 2020}, // 0.4989 ms rounds to 0
             Case{89, 176400, 21},   // 0.5045 ms to 1
             Case{264600, 176400, 1520},
             Case{352800, 96000, 3695},
         })
        EXPECT_EQ(drainTimeMs(c.queued, c.bytesPerSecond), c.ms) << c.queued << " / " << c.bytesPerSecond;
}

} // namespace
} // namespace zt
