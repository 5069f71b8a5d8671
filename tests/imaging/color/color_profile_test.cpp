/*
 * Checks how single colours are mapped through a profile's 32 x 32 x 32 table and how areas of
 * pictures are converted or copied. The table is there once mapColor has run, so the tests call
 * mapColor before they read lookup. It is compared with a direct Little CMS transform, at its
 * corners and then with hand-made entries for the interpolation. The display profile is shared
 * state, and the test that changes it puts the default back. The picture tests rely on
 * transformImageRect returning false even when it has copied pixels unconverted.
 */
#include "imaging/color/color_profile.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "imaging/color/color_engine_table.h"
#include "imaging/color/color_management.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {
namespace {

ColorProfile* p3() {
    return builtInColorProfile(2);
}

TEST(ColorProfile, LookupTableMatchesADirectTransformBitForBit) {
    ColorProfile* profile = p3();
    RgbTriple out;
    // Called for its side effect: the mapped colour is ignored, but lookup is filled afterwards.
    ColorProfile::mapColor(profile, out, {0, 0, 0});
    ASSERT_TRUE(profile->lookup);
    cmsHPROFILE from =
        cmsOpenProfileFromMem(defaultColorProfile()->bytes->data(), uint32_t(defaultColorProfile()->bytes->size()));
    cmsHPROFILE to = cmsOpenProfileFromMem(profile->bytes->data(), uint32_t(profile->bytes->size()));
    // The comparison is byte for byte, so a different intent or different flags here could fail it
    // with the table unchanged.
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGR_8, to, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(t, nullptr);
    uint8_t grid[32 * 3], expected[32 * 3];
    // Blue and green choose the row and red runs along it. Blue 2, green 3, red 4 is row 2 * 32 +
    // 3 = 67, byte 4 * 3 = 12.
    for (int b = 0; b < 32; ++b)
        for (int g = 0; g < 32; ++g) {
            for (int r = 0; r < 32; ++r) {
                grid[r * 3] = uint8_t(lookupGridLevel(b));
                grid[r * 3 + 1] = uint8_t(lookupGridLevel(g));
                grid[r * 3 + 2] = uint8_t(lookupGridLevel(r));
            }
            cmsDoTransform(t, grid, expected, 32);
            ASSERT_EQ(std::memcmp(profile->lookup->row(b * 32 + g), expected, sizeof expected), 0) << b << " " << g;
        }
    cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
}

TEST(ColorProfile, BlackAndWhiteReadTheCornerGridPoints) {
    ColorProfile* profile = builtInColorProfile(3);
    RgbTriple black, white;
    ColorProfile::mapColor(profile, black, {0, 0, 0});
    ColorProfile::mapColor(profile, white, {255, 255, 255});
    const uint8_t* first = profile->lookup->row(0);
    // Row 1023 is 31 * 32 + 31, the highest blue and green, and column 31 the highest red. White
    // has no grid point beyond it to interpolate towards.
    const uint8_t* last = profile->lookup->row(1023) + 31 * 3;
    EXPECT_EQ(black, (RgbTriple{first[0], first[1], first[2]}));
    EXPECT_EQ(white, (RgbTriple{last[0], last[1], last[2]}));
}

// A profile whose table is given: every entry 10, 20, 30 except red column 1 (9, 21, 30).
Ref<ColorProfile> profileWithTable() {
    auto profile = makeRef<ColorProfile>(u"test", std::make_shared<const Bytes>(Bytes{1}));
    profile->lookup = createRowImage(32, 1024, bgr24Format);
    for (int y = 0; y < 1024; ++y)
        for (int r = 0; r < 32; ++r) {
            uint8_t* p = profile->lookup->row(y) + r * 3;
            p[0] = r == 1 ? 9 : 10;
            p[1] = r == 1 ? 21 : 20;
            p[2] = 30;
        }
    // The single byte given as profile data is no usable profile, so the table must count as built
    // already for mapColor to read this one.
    profile->lookupBuilt = true;
    return profile;
}

// The results fit adding half (0x8000) and then dropping the fraction toward zero. For red 8, blue
// steps from 10 to 9: -0xF8F8 + 0x8000 = -0x78F8, which becomes 0 and leaves 10, where rounding
// down would give 9. Green steps from 20 to 21: 0xF8F8 + 0x8000 = 0x178F8, which becomes 1 and
// gives 21.
TEST(ColorProfile, InterpolationTruncatesTowardZero) {
    auto profile = profileWithTable();
    struct Case {
        uint8_t red;
        RgbTriple expected;
    } cases[] = {
        {0, {10, 20, 30}}, // fraction 0: column 0
        {8, {10, 21, 30}}, // fraction 0xF8F8: a step of -1 stays, +1 is reached after rounding
        {4, {10, 20, 30}}, // fraction 0x7C7C: +1 rounds down
        {9, {9, 21, 30}},  // index 1, fraction 0x17DF (+1): column 1 towards column 2
    };
    for (const Case& c : cases) {
        RgbTriple out;
        // A triple is blue, green, red, so only the red position moves.
        ColorProfile::mapColor(profile.get(), out, {0, 0, c.red});
        EXPECT_EQ(out, c.expected) << int(c.red);
    }
}

TEST(ColorProfile, DefaultProfileMarkerAndTransforms) {
    // Our working-space profile carries the marker in its first 512 bytes.
    auto same = createColorProfile(defaultColorProfile()->bytes, u"embedded");
    EXPECT_EQ(same.get(), defaultColorProfile());
    EXPECT_FALSE(createColorProfile(std::make_shared<const Bytes>(), u"none"));
    auto other = createColorProfile(p3()->bytes, u"embedded p3");
    // The same bytes as a built-in profile still give an object of its own; only the default is
    // recognised and handed back.
    EXPECT_NE(other.get(), p3());
    EXPECT_EQ(other->bytes, p3()->bytes); // shared, not copied

    // No conversion is needed into the default itself, nor without an override.
    EXPECT_FALSE(createColorTransform(nullptr, nullptr));
    RgbTriple out;
    ColorProfile::mapColor(defaultColorProfile(), out, {1, 2, 3});
    EXPECT_EQ(out, (RgbTriple{1, 2, 3}));
    // Mapping into the default passes the colour through and builds no table.
    EXPECT_FALSE(defaultColorProfile()->lookup);
    // A null profile means the current display profile. That is the default here, so nothing
    // changes; once p3 is set below, the same call alters pure red.
    ColorProfile::mapColor(nullptr, out, {4, 5, 6});
    EXPECT_EQ(out, (RgbTriple{4, 5, 6}));

    setDisplayProfile(p3(), false);
    EXPECT_EQ(currentDisplayProfile(), p3());
    EXPECT_TRUE(createColorTransform(nullptr, nullptr));
    ColorProfile::mapColor(nullptr, out, {0, 0, 255});
    EXPECT_NE(out, (RgbTriple{0, 0, 255}));
    // Without this, p3 would stay the display profile for whatever runs later in the process. The
    // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
    setDisplayProfile(nullptr, true);
    EXPECT_EQ(currentDisplayProfile(), defaultColorProfile());
}

TEST(ColorProfile, ThreadsAskingAtOnceShareOneTable) {
    // A fresh object starts without a table, while p3() may already have one from an earlier test,
    // which would leave the threads nothing to race for.
    auto profile = createColorProfileFromBytes(*p3()->bytes, u"copy");
    std::vector<std::thread> threads;
    RgbTriple results[4];
    RowImage* tables[4] = {};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own slot, with i captured by value, and the slots are
            // read after the joins, so the test needs no lock.
            ColorProfile::mapColor(profile.get(), results[i], {10, 200, 30});
            tables[i] = profile->lookup.get();
        });
    for (auto& t : threads) t.join();
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(results[i], results[0]);
        EXPECT_EQ(tables[i], tables[0]);
    }
    // Four null pointers would also compare equal above.
    EXPECT_NE(tables[0], nullptr);
}

TEST(ColorProfile, BuiltInProfilesByOptionName) {
    EXPECT_EQ(findBuiltInColorProfile(u"srgb"), defaultColorProfile());
    EXPECT_EQ(findBuiltInColorProfile(u"p3"), p3());
    EXPECT_EQ(findBuiltInColorProfile(u"adobe"), nullptr);
    EXPECT_EQ(*builtInColorProfile(1)->bytes, *defaultColorProfile()->bytes);
}

TEST(ColorManagement, FlagsAreLittleCmsFlags) {
    EXPECT_EQ(colorTransformFlags(false, 0, false), 0u);
    EXPECT_EQ(colorTransformFlags(true, 0, false), 0x2000u);
    EXPECT_EQ(colorTransformFlags(false, 0, true), 0x200u);
    EXPECT_EQ(colorTransformFlags(false, 1, false), 0x100u);
    EXPECT_EQ(colorTransformFlags(false, 2, false), 0x400u);
    // The parts combine as bits: 0x2000 for the first argument and 0x800 for level 3. Level 7
    // below adds nothing.
    EXPECT_EQ(colorTransformFlags(true, 3, false), 0x2800u);
    EXPECT_EQ(colorTransformFlags(false, 7, false), 0u);
}

Ref<RowImage> filled(int32_t w, int32_t h, PixelFormat* format, uint8_t seed) {
    Ref<RowImage> image = createRowImage(w, h, format);
    // Neighbouring rows differ by 31 in each byte, so a row copied to the wrong place shows. With
    // seed 9, row 1, byte 2 is 9 + 31 + 14 = 54; larger sums wrap at 256.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t i = 0; i < w * image->bytesPerPixel(); ++i) image->row(y)[i] = uint8_t(seed + y * 31 + i * 7);
    return image;
}

TEST(ColorManagement, TransformBetweenTwoPicturesKeepsAlpha) {
    auto source = filled(4, 3, bgra32Format, 50);
    auto dest = createRowImage(4, 3, bgra32Format);
    ASSERT_TRUE(transformImageRect(dest.get(), source.get(), {0, 0, 4, 3}, 0, 0, p3()->bytes.get(),
                                   defaultColorProfile()->bytes.get(), 0));
    // Little CMS leaves extra channels alone unless told to copy them, so alpha needs care of its
    // own. The first source alpha is 50 + 3 * 7 = 71.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(dest->row(y)[x * 4 + 3], source->row(y)[x * 4 + 3]);
    // Rules out a plain copy, which would pass the alpha check too.
    EXPECT_NE(std::memcmp(dest->row(0), source->row(0), 16), 0);
}

TEST(ColorManagement, WithoutATransformPixelsAreCopied) {
    auto source = filled(5, 4, bgr24Format, 3);
    auto dest = createRowImage(5, 4, bgr24Format);
    const Bytes broken{1, 2, 3};
    // The rectangle holds edges, left 1, top 1, right 4, bottom 3, and the source is read from (0,
    // 0). Destination row 1 therefore gets three pixels, 9 bytes, starting at byte 3.
    EXPECT_FALSE(transformImageRect(dest.get(), source.get(), {1, 1, 4, 3}, 0, 0, &broken, &broken, 0));
    EXPECT_EQ(std::memcmp(dest->row(1) + 3, source->row(0), 9), 0);
    EXPECT_EQ(dest->row(0)[0], 0);
    // Different formats or depths: nothing at all.
    auto grey = createRowImage(5, 4, grey8Format);
    EXPECT_FALSE(transformImageRect(grey.get(), grey.get(), {0, 0, 5, 4}, 0, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(
        transformImageRect(dest.get(), filled(5, 4, bgra32Format, 0).get(), {0, 0, 5, 4}, 0, 0, nullptr, nullptr, 0));
}

TEST(ColorManagement, UnconvertedCopyWithinOnePictureHandlesOverlap) {
    auto image = filled(3, 5, bgr24Format, 9);
    // A second picture with the same seed keeps the old rows, since the copy overwrites its own
    // source.
    auto before = filled(3, 5, bgr24Format, 9);
    // Rows 0..3 move down by one: each row must be read before it is overwritten.
    EXPECT_FALSE(transformImageRect(image.get(), image.get(), {0, 1, 3, 5}, 0, 0, nullptr, nullptr, 0));
    for (int y = 1; y < 5; ++y) EXPECT_EQ(std::memcmp(image->row(y), before->row(y - 1), 9), 0) << y;
    // And up by one.
    auto up = filled(3, 5, bgr24Format, 9);
    // Here the source starts at row 1, so the order must be the reverse, from the top.
    EXPECT_FALSE(transformImageRect(up.get(), up.get(), {0, 0, 3, 4}, 0, 1, nullptr, nullptr, 0));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(up->row(y), before->row(y + 1), 9), 0) << y;
}

TEST(ColorManagement, EngineTableIsOneInstanceUntilReset) {
    ColorManagementTable* first = colorManagementTable();
    EXPECT_TRUE(first->available());
    EXPECT_EQ(colorManagementTable(), first);
    // After a reset only availability is checked, not whether the pointer differs from first.
    EXPECT_TRUE(colorManagementTable(true)->available());
}

} // namespace
} // namespace zt
