/*
 * Encodes small pictures in memory with libjpeg, opens them through the loader registry or
 * loadJpegImage, and compares the levels a source delivers with libjpeg's own decode of the same
 * bytes. Tests ask level() for a picture and pixelsOf() flattens it, so comparisons do not depend
 * on how rows are laid out. Other tests damage the bytes to see which files are declined, with the
 * stream position put back, and which still open and show a picture. The rest cover the colour
 * profile, progress reports and the pixel format setting.
 */
#include "imaging/jpeg/jpeg_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/core/assert.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/imaging/jpeg/jpeg_test_files.h"
#include "tests/imaging/png/png_test_files.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::iccSegment;
using test::jpegFile;
using test::JpegPicture;
using test::libjpegDecode;
using test::makeJpegPicture;

Ref<ImageSource> loadFrom(Stream* stream, const String& name = u"picture.jpg") {
    return findImageLoader(stream, name, false, SourceSetup{});
}

// The function's own hold on the stream ends on return, so levels asked for later have to come
// from what the source itself keeps.
Ref<ImageSource> loadBytes(const Bytes& file) {
    auto stream = test::memoryStream(file);
    return loadFrom(stream.get());
}

// The picture's pixels, top row first, without row padding.
Bytes pixelsOf(Image* image) {
    // A null image or one of another class gives empty Bytes instead of a crash.
    auto* picture = dynamic_cast<RowImage*>(image);
    if (!picture) return {};
    // Three bytes per pixel is right for bgr24Format, the format these tests expect from the
    // loader.
    const std::size_t rowBytes = std::size_t(picture->width()) * 3;
    Bytes pixels;
    for (int32_t y = 0; y < picture->height(); ++y)
        pixels.insert(pixels.end(), picture->row(y), picture->row(y) + rowBytes);
    return pixels;
}

TEST(JpegLoader, LevelsZeroToThreeAreLibjpegsScaledDecodes) {
    const Bytes file = jpegFile(makeJpegPicture(100, 80, 3));
    Ref<ImageSource> source = loadBytes(file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->info().width, 100);
    EXPECT_EQ(source->info().height, 80);
    EXPECT_EQ(source->info().format, bgr24Format);
    for (int32_t level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        Image* picture = source->level(level, nullptr, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->format(), bgr24Format);
        // Levels 0 to 3 stand for denominators 1, 2, 4 and 8. libjpeg rounds scaled sizes up, so
        // level 3 of 100 x 80 is 13 x 10.
        const JpegPicture expected = libjpegDecode(file, 1u << level);
        EXPECT_EQ(picture->width(), expected.width);
        EXPECT_EQ(picture->height(), expected.height);
        EXPECT_EQ(pixelsOf(picture), expected.pixels);
    }
    // Below 1/8 the levels are filtered down from level 3.
    Image* level4 = source->level(4, nullptr, nullptr);
    ASSERT_NE(level4, nullptr);
    // Halving the 13 x 10 of level 3 and rounding up gives 7 x 5.
    EXPECT_EQ(level4->width(), 7);
    EXPECT_EQ(level4->height(), 5);
}

TEST(JpegLoader, GreyFilesAndEightBitOutputGiveTwentyFourBitPictures) {
    const Bytes grey = jpegFile(makeJpegPicture(30, 20, 1));
    Ref<ImageSource> source = loadBytes(grey);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->info().format, bgr24Format);
    Image* picture = source->level(0, nullptr, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->format(), bgr24Format);
    const Bytes pixels = pixelsOf(picture);
    const JpegPicture exact = libjpegDecode(grey, 1);
    // The reference has one byte per pixel and the picture three equal ones, so grey value i is
    // found at 3 * i: 600 values against 1800 bytes.
    for (std::size_t i = 0; i < exact.pixels.size(); ++i) {
        ASSERT_EQ(pixels[3 * i], pixels[3 * i + 1]);
        ASSERT_EQ(pixels[3 * i], pixels[3 * i + 2]);
        ASSERT_LE(std::abs(pixels[3 * i] - exact.pixels[i]), 3) << "pixel " << i;
    }

    // 8-bit colour output comes back through its palette, near the full-colour decode.
    const Bytes colour = jpegFile(makeJpegPicture(30, 20, 3));
    // Built step by step instead of through loadBytes, because the pixel format has to be set on
    // the JpegImage before the source is created from it.
    Ref<JpegImage> image = JpegImage::create();
    auto stream = test::memoryStream(colour);
    image->readHeader(*stream, 0x7FFFFFFF);
    image->settings().pixelFormat = 1;
    Ref<JpegImageSource> eightBit = JpegImageSource::create(u"eight.jpg", image.get(), {});
    EXPECT_EQ(eightBit->info().format, bgr24Format);
    const Bytes expanded = pixelsOf(eightBit->level(0, nullptr, nullptr));
    const JpegPicture full = libjpegDecode(colour, 1);
    ASSERT_EQ(expanded.size(), full.pixels.size());
    // The mean is an integer division over 30 * 20 * 3 = 1800 bytes, so a summed error of up to
    // 14399 still passes.
    long error = 0;
    for (std::size_t i = 0; i < expanded.size(); ++i) error += std::abs(expanded[i] - full.pixels[i]);
    EXPECT_LT(error / long(expanded.size()), 8);
}

TEST(JpegLoader, AssertsOnAnUnknownPixelFormatSetting) {
    Ref<JpegImage> image = JpegImage::create();
    // No header has been read, so the setting alone has to set off the assertion.
    image->settings().pixelFormat = 2;
    EXPECT_ASSERTION(JpegImageSource::create(u"x.jpg", image.get(), {}), "pixel format");
}

TEST(JpegLoader, DeclinesAndRestoresThePosition) {
    Bytes huge = jpegFile(makeJpegPicture(8, 8, 3));
    // The frame header's height and width: 30000 x 30000 passes libjpeg but not the picture cap.
    const Bytes sof{0xFF, 0xC0};
    // FF C0 starts a baseline frame header. Counted from there, the length is in bytes 2 and 3,
    // the precision in 4, the height in 5 and 6 and the width in 7 and 8, high byte first.
    const auto frame = std::search(huge.begin(), huge.end(), sof.begin(), sof.end()) - huge.begin();
    huge[frame + 5] = 30000 >> 8;
    huge[frame + 6] = 30000 & 0xFF;
    huge[frame + 7] = 30000 >> 8;
    huge[frame + 8] = 30000 & 0xFF;
    // The 30 bytes of the cut file hold SOI (2), the JFIF segment (18) and 10 bytes of the first
    // quantisation table segment, so the frame header is never reached.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not a JPEG", Bytes(40, 'x')},
        {"header cut short", Bytes(huge.begin(), huge.begin() + 30)},
        {"over the picture cap", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes prefixed = c.file;
        // With two bytes in front the JPEG data starts at 2, which tells a loader that restores
        // the position from one that rewinds to 0.
        prefixed.insert(prefixed.begin(), {7, 7});
        auto stream = test::memoryStream(prefixed);
        stream->seek(2);
        EXPECT_FALSE(loadJpegImage(stream.get(), u"x.jpg", false, {}));
        EXPECT_EQ(stream->position(), 2);
    }
}

TEST(JpegLoader, AcceptsATruncatedFileWithAnIntactHeader) {
    Bytes file = jpegFile(makeJpegPicture(64, 64, 3));
    // This drops the end marker and the last of the compressed data. The size is in the header, so
    // the picture must still have all 64 rows.
    file.resize(file.size() - 200);
    Ref<ImageSource> source = loadBytes(file);
    ASSERT_TRUE(source);
    Image* picture = source->level(0, nullptr, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->height(), 64);
}

TEST(JpegLoader, CmykFilesShowInColour) {
    // Inverted CMYK of no ink at all is white at every level.
    JpegPicture flat{16, 8, 4, Bytes(16 * 8 * 4, 255)};
    Ref<ImageSource> source = loadBytes(jpegFile(flat));
    ASSERT_TRUE(source);
    for (int32_t level : {0, 1}) {
        Image* picture = source->level(level, nullptr, nullptr);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width(), 16 >> level);
        // White is 255, and the 3 below it leave room for rounding in the decode and the colour
        // conversion.
        for (uint8_t byte : pixelsOf(picture)) ASSERT_GE(byte, 252);
    }
}

TEST(JpegLoader, DataLibjpegCannotDecodeShowsABlankPictureOfItsSize) {
    // The header reads, but the quantisation table it names is missing.
    Ref<ImageSource> source = loadBytes(test::withUndefinedQuantTable(jpegFile(makeJpegPicture(16, 8, 3))));
    ASSERT_TRUE(source);
    Image* picture = source->level(0, nullptr, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 16);
    EXPECT_EQ(picture->height(), 8);
    // Blank means zero in all 16 * 8 * 3 = 384 bytes, which is black.
    EXPECT_EQ(pixelsOf(picture), Bytes(16 * 8 * 3, 0));
    // The smaller levels are filtered down from it.
    Image* half = source->level(1, nullptr, nullptr);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->width(), 8);
}

TEST(JpegLoader, ReadsTheProfileFromTheStartPosition) {
    Bytes profile(70000);
    // The pattern repeats after 256 bytes and 60000 is not a multiple of that: the tail starts
    // with 160, the head with 0. Pieces joined in the wrong order would therefore show.
    for (std::size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<uint8_t>(i * 7);
    // Over 64 KB the profile needs two APP2 segments.
    const Bytes head(profile.begin(), profile.begin() + 60000), tail(profile.begin() + 60000, profile.end());
    test::JpegEncoding encoding;
    // A segment's 16-bit length counts its own two bytes, and 14 more go to the ICC header, which
    // leaves at most 65519 profile bytes per segment. The split of 60000 and 10000 fits.
    encoding.app2 = {iccSegment(1, 2, head), iccSegment(2, 2, tail)};
    Bytes file = jpegFile(makeJpegPicture(16, 16, 3), encoding);
    file.insert(file.begin(), {1, 2, 3, 4});
    auto stream = test::memoryStream(file);
    stream->seek(4);
    Ref<ImageSource> source = loadJpegImage(stream.get(), u"profiled.jpg", false, {});
    ASSERT_TRUE(source);
    // A successful load leaves the stream at the end of the file, while a declined one goes back
    // to the start.
    EXPECT_EQ(stream->position(), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(source->hasColorProfile());
    EXPECT_EQ(*source->colorProfile<ColorProfile>()->bytes, profile);
}

TEST(JpegLoader, ReportsProgressUpToTheFinalValue) {
    struct Log {
        std::vector<double> fractions;
    } log;
    Ref<ImageSource> source = loadBytes(jpegFile(makeJpegPicture(16, 16, 1)));
    ASSERT_TRUE(source);
    // The callback captures nothing and reaches the log through the context pointer. The log is
    // declared before the source, so it outlives it.
    source->setProgress({[](void* context, double fraction) {
                             static_cast<Log*>(context)->fractions.push_back(fraction);
                             return true;
                         },
                         &log});
    ASSERT_NE(source->level(0, nullptr, nullptr), nullptr);
    ASSERT_FALSE(log.fractions.empty());
    // Equal neighbours count as sorted: a fraction may be repeated but must not fall.
    EXPECT_TRUE(std::is_sorted(log.fractions.begin(), log.fractions.end()));
    EXPECT_GE(log.fractions.front(), 0.0);
    EXPECT_EQ(log.fractions.back(), 1.0);
}

} // namespace
} // namespace zt
