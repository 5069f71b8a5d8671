#include "imaging/operations/color_adjustment.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/services/paint_yield.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

// A one-row bgra32 picture of the colours.
Ref<Bitmap> rowOf(const std::vector<Color>& colors) {
    Ref<Bitmap> picture = Bitmap::create(static_cast<int32_t>(colors.size()), 1, bgra32Format);
    for (std::size_t i = 0; i < colors.size(); ++i) picture->row32(0)[i] = colors[i];
    return picture;
}

std::vector<Color> rowColors(Bitmap* picture, int32_t y = 0) {
    return {picture->row32(y), picture->row32(y) + picture->width()};
}

Color adjusted(Color color, int32_t hue, int32_t saturation, int32_t lightness) {
    Ref<Bitmap> picture = rowOf({color});
    adjustHueSaturationLightness(picture.get(), {0, 0, 1, 1}, nullptr, hue, saturation, lightness);
    return picture->row32(0)[0];
}

TEST(ColorAdjustment, HslOfKnownColours) {
    struct Case {
        int32_t red, green, blue;
        HslColor hsl;
    };
    const Case cases[] = {
        {255, 0, 0, {0, 255, 128}}, // lightness 127.5 rounds up
        {254, 0, 0, {0, 255, 127}},
        {0, 254, 254, {128, 255, 127}},
        {255, 255, 0, {43, 255, 128}}, // a sixth of a turn: 42.67
        {0, 0, 255, {171, 255, 128}},  // two thirds: 170.67
        {255, 0, 1, {0, 255, 128}},    // 255.83 steps round to a whole turn
        {100, 100, 100, {0, 0, 100}},
        {255, 255, 255, {0, 0, 255}},
        {0, 0, 0, {0, 0, 0}},
        // Light: (max - min) x 255 / (510 - max - min) = 55 x 255 / 55.
        {255, 200, 200, {0, 255, 228}},
        // Dark: 50 x 255 / 150 = 85.
        {100, 50, 50, {0, 85, 75}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rgbToHsl(c.red, c.green, c.blue), c.hsl) << c.red << "," << c.green << "," << c.blue;

    // Back from HSL: the levels and the hue's thirds of a turn, rounded.
    struct Back {
        HslColor hsl;
        uint8_t bgr[3];
    };
    const Back backs[] = {
        {{0, 255, 127}, {0, 0, 254}},
        {{128, 255, 127}, {254, 254, 0}},
        {{0, 0, 100}, {100, 100, 100}},
        // Light, m2 = 255, m1 = 1; red at 1/768 of a turn before two thirds: 1 + 254 / 128.
        {{85, 255, 128}, {1, 255, 3}},
    };
    for (const Back& b : backs) {
        uint8_t bgr[3];
        hslToRgb(b.hsl, bgr);
        EXPECT_EQ(bgr[0], b.bgr[0]) << b.hsl.hue;
        EXPECT_EQ(bgr[1], b.bgr[1]) << b.hsl.hue;
        EXPECT_EQ(bgr[2], b.bgr[2]) << b.hsl.hue;
    }
}

TEST(ColorAdjustment, ShiftsOfKnownColours) {
    // Pure red a third of a turn on (120 degrees = 85 steps) is green, alpha untouched.
    EXPECT_EQ(adjusted(makeColor(255, 0, 0, 200), 120, 0, 0), makeColor(3, 255, 1, 200));
    EXPECT_EQ(adjusted(makeColor(254, 0, 0, 9), -120, 0, 0), makeColor(2, 0, 254, 9));
    // Saturation -100 is grey at the colour's lightness; lightness +-100 white and black.
    EXPECT_EQ(adjusted(makeColor(255, 0, 0, 255), 0, -100, 0), makeColor(128, 128, 128, 255));
    EXPECT_EQ(adjusted(makeColor(30, 200, 90, 17), 0, 0, 100), makeColor(255, 255, 255, 17));
    EXPECT_EQ(adjusted(makeColor(30, 200, 90, 17), 0, 0, -100), makeColor(0, 0, 0, 17));
    EXPECT_EQ(adjusted(makeColor(30, 200, 90, 17), INT32_MIN, INT32_MAX, INT32_MIN), makeColor(0, 0, 0, 17));
    // Grey gains no colour from a hue shift; saturation +50 of a dark red: 85 + 128.
    EXPECT_EQ(adjusted(makeColor(100, 100, 100, 1), 77, 0, 0), makeColor(100, 100, 100, 1));
    uint8_t bgr[3];
    hslToRgb({0, 213, 75}, bgr);
    EXPECT_EQ(adjusted(makeColor(100, 50, 50, 255), 0, 50, 0), makeColor(bgr[2], bgr[1], bgr[0], 255));
}

TEST(ColorAdjustment, WholeTurnsKeepEveryPixel) {
    // Colours whose HSL values convert back exactly, so a whole turn shows as no change.
    const std::vector<Color> colors = {makeColor(254, 0, 0, 255), makeColor(0, 254, 254, 128),
                                       makeColor(100, 100, 100, 7), makeColor(255, 255, 255, 0),
                                       makeColor(0, 0, 0, 255)};
    for (int32_t degrees : {360, -360, 720, -720, 3600}) {
        Ref<Bitmap> picture = rowOf(colors);
        adjustHueSaturationLightness(picture.get(), {0, 0, 5, 1}, nullptr, degrees, 0, 0);
        EXPECT_EQ(rowColors(picture.get()), colors) << degrees;
    }
    // 480 degrees are 341 steps, which wrap to the 85 of 120 degrees.
    EXPECT_EQ(adjusted(makeColor(255, 0, 0, 200), 480, 0, 0), makeColor(3, 255, 1, 200));
}

TEST(ColorAdjustment, WhatIsLeftAlone) {
    // All deltas 0: not even the colours that do not convert back exactly change.
    const std::vector<Color> colors = {makeColor(255, 0, 0, 255), makeColor(1, 2, 3, 4)};
    Ref<Bitmap> picture = rowOf(colors);
    adjustHueSaturationLightness(picture.get(), {0, 0, 2, 1}, nullptr, 0, 0, 0);
    EXPECT_EQ(rowColors(picture.get()), colors);

    // Another format, and a null picture.
    Ref<Bitmap> rgba = test::bitmapOf(rgba32Format, 1, 1, {255, 0, 0, 255});
    adjustHueSaturationLightness(rgba.get(), {0, 0, 1, 1}, nullptr, 120, 10, 10);
    EXPECT_EQ(test::pictureBytes(rgba.get()), (Bytes{255, 0, 0, 255}));
    adjustHueSaturationLightness(nullptr, {0, 0, 1, 1}, nullptr, 120, 0, 0);

    // Only the rectangle changes; one past the picture is cut to it.
    Ref<Bitmap> grid = Bitmap::create(3, 2, bgra32Format);
    fillBitmapRect(grid.get(), {0, 0, 3, 2}, makeColor(200, 100, 50, 255));
    adjustHueSaturationLightness(grid.get(), {1, 1, 2, 2}, nullptr, 0, 0, 100);
    EXPECT_EQ(grid->row32(0)[1], makeColor(200, 100, 50, 255));
    EXPECT_EQ(grid->row32(1)[0], makeColor(200, 100, 50, 255));
    EXPECT_EQ(grid->row32(1)[1], makeColor(255, 255, 255, 255));
    adjustHueSaturationLightness(grid.get(), {-5, -9, 40, 40}, nullptr, 0, 0, -100);
    EXPECT_EQ(rowColors(grid.get(), 0), std::vector<Color>(3, makeColor(0, 0, 0, 255)));
    EXPECT_EQ(rowColors(grid.get(), 1), std::vector<Color>(3, makeColor(0, 0, 0, 255)));
}

struct YieldRecord {
    std::vector<RefCountedObject*> objects;
    bool answer = true;
};

bool recordYield(void* data, RefCountedObject* object) {
    auto* record = static_cast<YieldRecord*>(data);
    record->objects.push_back(object);
    return record->answer;
}

TEST(ColorAdjustment, AsksTheYieldHookAfterEachRow) {
    YieldRecord record;
    const PaintYieldHook saved = paintYieldHook;
    paintYieldHook = {recordYield, &record};
    Ref<Bitmap> picture = Bitmap::create(2, 3, bgra32Format);
    fillBitmapRect(picture.get(), {0, 0, 2, 3}, makeColor(10, 20, 30, 255));
    adjustHueSaturationLightness(picture.get(), {0, 0, 2, 3}, picture.get(), 0, 0, 100);
    EXPECT_EQ(record.objects, (std::vector<RefCountedObject*>(3, picture.get())));

    // A false answer stops after the row it follows.
    record = {};
    record.answer = false;
    adjustHueSaturationLightness(picture.get(), {0, 0, 2, 3}, nullptr, 0, 0, -100);
    paintYieldHook = saved;
    EXPECT_EQ(record.objects.size(), 1u);
    EXPECT_EQ(rowColors(picture.get(), 0), std::vector<Color>(2, makeColor(0, 0, 0, 255)));
    EXPECT_EQ(rowColors(picture.get(), 1), std::vector<Color>(2, makeColor(255, 255, 255, 255)));
}

} // namespace
} // namespace zt
