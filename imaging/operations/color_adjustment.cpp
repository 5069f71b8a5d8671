#include "imaging/operations/color_adjustment.h"

#include <algorithm>

#include "foundation/core/assert.h"
#include "foundation/text/numbers.h"
#include "gui/services/paint_yield.h"
#include "imaging/pictures/image_row_access.h"

namespace zt {

namespace {

// The scales of the adjustment: channels and saturation and lightness 0..255, the hue in 256ths
// of a turn; shifts in degrees, and in percent of 256 levels.
constexpr int32_t channelMax = 255;
constexpr int32_t hueSteps = 256;
constexpr int32_t degreesPerTurn = 360;
constexpr int32_t levelsPerHundredPercent = 256;
constexpr int32_t percentScale = 100;

// One channel of the inverse in units of 1/255 of a channel step (255^2 for full), for a hue
// position in 768ths of a turn (three per hue step, so that the thirds of a turn are whole):
// rising over the first sixth, flat to the half, falling to two thirds, low beyond.
uint8_t hslChannel(int64_t low, int64_t high, int32_t position) {
    constexpr int32_t turn = 3 * hueSteps, sixth = turn / 6, half = turn / 2, twoThirds = 2 * turn / 3;
    position = ((position % turn) + turn) % turn;
    // value x sixth, so that the two slopes stay whole.
    int64_t scaled;
    if (position < sixth)
        scaled = low * sixth + (high - low) * position;
    else if (position < half)
        scaled = high * sixth;
    else if (position < twoThirds)
        scaled = low * sixth + (high - low) * (twoThirds - position);
    else
        scaled = low * sixth;
    return static_cast<uint8_t>(std::clamp<int64_t>(roundedQuotient(scaled, int64_t{sixth} * channelMax), 0, 255));
}

} // namespace

HslColor rgbToHsl(int32_t red, int32_t green, int32_t blue) {
    const int32_t high = std::max({red, green, blue}), low = std::min({red, green, blue});
    const int32_t sum = high + low, spread = high - low;
    HslColor hsl;
    hsl.lightness = static_cast<int32_t>(roundedQuotient(sum, 2));
    if (spread == 0) return hsl;
    // Dark colours (lightness up to half) divide by the sum, light ones by its distance from white.
    const int32_t divisor = sum <= channelMax ? sum : 2 * channelMax - sum;
    hsl.saturation = static_cast<int32_t>(roundedQuotient(int64_t{spread} * channelMax, divisor));
    // The position in sixths of a turn times spread: the sector of the largest channel plus the
    // difference of the other two.
    int64_t sixths;
    if (high == red)
        sixths = green - blue;
    else if (high == green)
        sixths = 2 * spread + blue - red;
    else
        sixths = 4 * spread + red - green;
    if (sixths < 0) sixths += 6 * spread;
    hsl.hue = static_cast<int32_t>(roundedQuotient(sixths * hueSteps, 6 * int64_t{spread}) % hueSteps);
    return hsl;
}

void hslToRgb(const HslColor& hsl, uint8_t* bgr) {
    const int64_t l = hsl.lightness, s = hsl.saturation;
    if (s == 0) {
        bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(std::clamp<int64_t>(l, 0, 255));
        return;
    }
    // The two levels m2 and m1 = 2 l - m2, in units of 1/255 of a channel step.
    const int64_t high = 2 * l <= channelMax ? l * (channelMax + s) : channelMax * (l + s) - l * s;
    const int64_t low = 2 * l * channelMax - high;
    const int32_t position = 3 * hsl.hue;
    bgr[2] = hslChannel(low, high, position + hueSteps);
    bgr[1] = hslChannel(low, high, position);
    bgr[0] = hslChannel(low, high, position - hueSteps);
}

void adjustHueSaturationLightness(Image* picture, const Rect& rect, RefCountedObject* context, int32_t hueDegrees,
                                  int32_t saturationDelta, int32_t lightnessDelta) {
    if ((hueDegrees == 0 && saturationDelta == 0 && lightnessDelta == 0) || !picture ||
        picture->format() != bgra32Format)
        return;
    ImageRowAccess access;
    ZT_ASSERT(access.init(picture), "colour adjustment of a picture without rows");
    // A rectangle beyond the picture (a dirty area widened by a press offset) is cut to it.
    Rect area;
    if (!intersectRect(area, rect, {0, 0, access.width, access.height})) return;
    // Shifts of more than a turn wrap like smaller ones.
    const int32_t hueShift = static_cast<int32_t>(int64_t{hueDegrees} * hueSteps / degreesPerTurn % hueSteps);
    const int64_t saturationShift = int64_t{saturationDelta} * levelsPerHundredPercent / percentScale;
    const int64_t lightnessShift = int64_t{lightnessDelta} * levelsPerHundredPercent / percentScale;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* p = access.rows[y] + 4 * static_cast<intptr_t>(area.left);
        for (int32_t x = area.left; x < area.right; ++x, p += 4) {
            HslColor hsl = rgbToHsl(p[2], p[1], p[0]);
            hsl.hue = ((hsl.hue + hueShift) % hueSteps + hueSteps) % hueSteps;
            hsl.saturation = static_cast<int32_t>(std::clamp<int64_t>(hsl.saturation + saturationShift, 0, channelMax));
            hsl.lightness = static_cast<int32_t>(std::clamp<int64_t>(hsl.lightness + lightnessShift, 0, channelMax));
            hslToRgb(hsl, p);
        }
        if (!askPaintYieldHook(context)) return;
    }
}

} // namespace zt
