/*
 * Checks JPEG reading and decoding by encoding small generated pictures, loading them through
 * readHeader and comparing the decoded bitmap with libjpeg's own output or with known colours.
 * Most tests go through readImage, change the image's settings if needed, and then call decode;
 * settings are changed after the header is read and before decoding. pixelsOf brings bitmaps into
 * the tightly packed, top-down form used for comparison. The remaining tests cover header errors,
 * damaged data and the order of progress reports.
 */
#include "imaging/jpeg/jpeg_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>

#include "foundation/core/assert.h"
#include "tests/imaging/jpeg/jpeg_test_files.h"
#include "tests/imaging/png/png_test_files.h"

namespace zt {
namespace {

using test::jpegFile;
using test::JpegPicture;
using test::libjpegDecode;
using test::makeJpegPicture;

// The stream is local and gone when this returns, so later decodes work from the bytes that
// readHeader stored in the image. A JpegError from a bad header passes through to the caller.
Ref<JpegImage> readImage(const Bytes& file) {
    Ref<JpegImage> image = JpegImage::create();
    auto stream = test::memoryStream(file);
    image->readHeader(*stream, 0x7FFFFFFF);
    return image;
}

// The picture's pixels with the rows' padding dropped, top row first.
Bytes pixelsOf(DibImage& picture) {
    // Works for whole-byte pixels, which covers the 8-bit and 24-bit results here. Bitmap rows are
    // padded to four bytes: a 45-pixel row at 24 bits has 135 bytes of pixels in 136 of storage,
    // and the extra byte would upset the comparison.
    DibSection& dib = *picture.dib();
    const std::size_t rowBytes = std::size_t(dib.width()) * dib.bitCount() / 8;
    Bytes pixels;
    for (int32_t y = 0; y < dib.rowCount(); ++y)
        pixels.insert(pixels.end(), dib.topDownRow(y), dib.topDownRow(y) + rowBytes);
    return pixels;
}

// Neither 37 nor 21 is a multiple of the 8-pixel block, so a size rounded up to whole blocks would
// be noticed. The progressive setting is filled in from the file by reading the header.
TEST(JpegImage, HeaderGivesSizeColourSpaceAndScans) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
    } cases[] = {{"baseline", 3, false}, {"progressive", 3, true}, {"greyscale", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<JpegImage> image = readImage(jpegFile(makeJpegPicture(37, 21, c.components), test::scans(c.progressive)));
        EXPECT_EQ(image->size().width, 37);
        EXPECT_EQ(image->size().height, 21);
        EXPECT_EQ(image->data()->greyscaleFile, c.components == 1);
        EXPECT_EQ(image->settings().progressive, c.progressive ? 1 : 0);
    }
}

TEST(JpegImage, HeaderReadsFromThePositionUpToTheLimit) {
    const Bytes file = jpegFile(makeJpegPicture(8, 8, 3));
    Bytes prefixed = file;
    prefixed.insert(prefixed.begin(), {1, 2, 3});
    auto stream = test::memoryStream(prefixed);
    // Skips the three prefixed bytes. The stored buffer must then equal the bare file, which shows
    // that reading starts at the stream's position and not at its beginning.
    stream->seek(3);
    Ref<JpegImage> image = JpegImage::create();
    image->readHeader(*stream, 0x7FFFFFFF);
    EXPECT_EQ(image->data()->buffer.bytes, file);
    EXPECT_EQ(image->size().width, 8);

    // Two bytes hold no header.
    stream->seek(3);
    // The read moved the stream, hence the new seek. The limit leaves just the start-of-image
    // marker, and those two bytes stay in the buffer although the header fails.
    EXPECT_THROW(image->readHeader(*stream, 2), JpegError);
    EXPECT_EQ(image->data()->buffer.bytes.size(), 2u);

    // Nothing left to read: no header, no error.
    stream->seek(static_cast<int64_t>(prefixed.size()));
    // This image reported a width of 8 earlier, so the zeros show that a read of nothing does not
    // leave an old size behind.
    image->readHeader(*stream, 0x7FFFFFFF);
    EXPECT_EQ(image->size().width, 0);
    EXPECT_EQ(image->size().height, 0);
}

TEST(JpegImage, LibjpegErrorsRaiseJpegErrorsWithTheirCode) {
    Bytes notJpeg(40, 'x');
    try {
        readImage(notJpeg);
        FAIL() << "no error raised";
    } catch (const JpegError& failure) {
        // libjpeg's "Not a JPEG file" code, in the placeholder.
        EXPECT_EQ(failure.message(), jpegErrorMessage("JPEG data cannot be decoded (libjpeg message ##)", JERR_NO_SOI));
        // The comparison above builds its expected text with the same helper, so it would still
        // pass if the helper lost the code. Looking for the digits closes that gap.
        EXPECT_NE(failure.message().find(std::to_string(JERR_NO_SOI)), std::string::npos);
    }
    // The code replaces the ## where there is one; otherwise it is appended after a colon, so that
    // it is not lost.
    EXPECT_EQ(jpegErrorMessage("code ## here", 53), "code 53 here");
    EXPECT_EQ(jpegErrorMessage("no placeholder", 7), "no placeholder: 7");
}

// A scale is a power of two: 0 to 3 divide the size by 1, 2, 4 and 8. The odd-sized picture brings
// in libjpeg's rounding up, so 45 x 30 at scale 3 becomes 6 x 4. Pixels must match exactly,
// without tolerance, since both sides decode the same file.
TEST(JpegImage, DecodesAtEveryScaleAsLibjpegDoes) {
    struct Case {
        const char* name;
        int components;
        bool progressive;
    } cases[] = {{"baseline", 3, false}, {"progressive", 3, true}};
    for (const Case& c : cases)
        for (int32_t scale = 0; scale <= 3; ++scale) {
            SCOPED_TRACE(std::string(c.name) + " scale " + std::to_string(scale));
            const Bytes file = jpegFile(makeJpegPicture(45, 30, c.components), test::scans(c.progressive));
            Ref<JpegImage> image = readImage(file);
            Ref<DibImage> picture = image->decode(scale);
            ASSERT_TRUE(picture);
            const JpegPicture expected = libjpegDecode(file, 1u << scale);
            EXPECT_EQ(picture->dib()->width(), expected.width);
            EXPECT_EQ(picture->dib()->rowCount(), expected.height);
            EXPECT_EQ(picture->dib()->bitCount(), 24);
            EXPECT_EQ(pixelsOf(*picture), expected.pixels);
            // The scale is the decode's, not the image's.
            EXPECT_EQ(image->settings().scale, 0);
        }
}

// The file is progressive so that there are several scans to show. Both images get the same
// performance value, which leaves progressiveDisplay as the one difference between them.
TEST(JpegImage, ProgressiveDisplayEndsWithThePictureOfAPlainDecode) {
    const Bytes file = jpegFile(makeJpegPicture(64, 48, 3), test::scans(true));
    for (uint8_t performance : {0, 1}) {
        SCOPED_TRACE(performance);
        Ref<JpegImage> plain = readImage(file);
        plain->settings().performance = performance;
        Ref<JpegImage> passes = readImage(file);
        passes->settings().performance = performance;
        passes->settings().progressiveDisplay = 1;
        Ref<DibImage> a = plain->decode(0), b = passes->decode(0);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(pixelsOf(*a), pixelsOf(*b));
    }
}

TEST(JpegImage, QuantisedOutputIsEightBitWithItsPalette) {
    struct Case {
        const char* name;
        int components;
        uint8_t greyscale;
        uint8_t pixelFormat;
        uint8_t progressiveDisplay;
    } cases[] = {
        {"grey file", 1, 0, 0, 0},
        {"colour file decoded to grey", 3, 1, 0, 0},
        {"8-bit colour", 3, 0, 1, 0},
        {"8-bit colour through progressive passes", 3, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last column also chooses the file's encoding, so the progressive passes run on a
        // file that really has several scans.
        const Bytes file = jpegFile(makeJpegPicture(40, 24, c.components), test::scans(c.progressiveDisplay));
        Ref<JpegImage> image = readImage(file);
        image->settings().greyscale = c.greyscale;
        image->settings().pixelFormat = c.pixelFormat;
        image->settings().progressiveDisplay = c.progressiveDisplay;
        Ref<DibImage> picture = image->decode(0);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->dib()->bitCount(), 8);
        // Asserted rather than expected, because the checks below index the palette with the
        // picture's bytes.
        ASSERT_GT(image->paletteCount(), 0);
        EXPECT_LE(image->paletteCount(), 236);
        const bool grey = c.greyscale || c.components == 1;
        // The grey test in the loop condition skips the whole loop for colour palettes, whose
        // three components may differ.
        for (int32_t i = 0; i < image->paletteCount() && grey; ++i) {
            EXPECT_EQ(image->palette()[i][0], image->palette()[i][1]);
            EXPECT_EQ(image->palette()[i][0], image->palette()[i][2]);
        }
        // Only the one-component file goes on: its reference has one byte per pixel, so byte i
        // belongs to index i. A three-component reference would have three bytes for each index.
        if (c.components != 1) continue;
        // Through the palette the picture stays near libjpeg's unquantised grey.
        const JpegPicture exact = libjpegDecode(file, 1);
        const Bytes indices = pixelsOf(*picture);
        for (std::size_t i = 0; i < indices.size(); ++i)
            ASSERT_LE(std::abs(image->palette()[indices[i]][0] - exact.pixels[i]), 3) << "pixel " << i;
    }
}

TEST(JpegImage, CmykFilesDecodeToColour) {
    // Flat 16 x 16 pictures of one CMYK sample each. With Adobe's marker the samples are
    // inverted (0 is full ink), as Adobe's writers store them; YCCK files carry the marker too.
    struct Case {
        const char* name;
        // In the order cyan, magenta, yellow, black. For inverted samples each colour is the ink
        // times black over 255: {128, 255, 255, 128} gives red 128 * 128 / 255 = 64 and green and
        // blue 128. Plain samples are subtracted from 255 first, so full cyan gives red 0 and
        // leaves green and blue at 255.
        Bytes sample;
        bool ycck, adobeMarker, progressive;
        // Blue, green, red.
        Bytes expected;
    } cases[] = {
        {"inverted: full magenta", {255, 0, 255, 255}, false, true, false, {255, 0, 255}},
        {"inverted: half cyan under half black", {128, 255, 255, 128}, false, true, false, {128, 128, 64}},
        {"inverted, through progressive passes", {128, 255, 255, 128}, false, true, true, {128, 128, 64}},
        {"YCCK: full magenta", {255, 0, 255, 255}, true, true, false, {255, 0, 255}},
        {"plain: full cyan", {255, 0, 0, 0}, false, false, false, {255, 255, 0}},
        {"plain: full black", {0, 0, 0, 255}, false, false, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A flat picture has the same colour at any scale, so one expected triple serves for each
        // pixel, and the small tolerance covers the rounding of lossy coding.
        JpegPicture flat{16, 16, 4, {}};
        for (int i = 0; i < 16 * 16; ++i) flat.pixels.insert(flat.pixels.end(), c.sample.begin(), c.sample.end());
        test::JpegEncoding encoding;
        encoding.ycck = c.ycck;
        encoding.adobeMarker = c.adobeMarker;
        encoding.progressive = c.progressive;
        Ref<JpegImage> image = readImage(jpegFile(flat, encoding));
        image->settings().progressiveDisplay = c.progressive;
        EXPECT_TRUE(image->data()->cmykFile);
        // The 8-bit and grey settings do not apply: libjpeg quantises and greys no CMYK.
        image->settings().pixelFormat = 1;
        image->settings().greyscale = 1;
        for (int32_t scale : {0, 2}) {
            SCOPED_TRACE(scale);
            Ref<DibImage> picture = image->decode(scale);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->dib()->bitCount(), 24);
            EXPECT_EQ(picture->dib()->width(), 16 >> scale);
            // With the padding dropped, 24-bit rows join without gaps, so i % 3 picks blue, green
            // or red across row ends too.
            const Bytes pixels = pixelsOf(*picture);
            for (std::size_t i = 0; i < pixels.size(); ++i)
                ASSERT_LE(std::abs(pixels[i] - c.expected[i % 3]), 3) << "byte " << i;
        }
    }
}

TEST(JpegImage, DecodeFailuresGiveNoPicture) {
    Bytes truncatedHeader = jpegFile(makeJpegPicture(16, 16, 3));
    truncatedHeader.resize(20);
    Bytes undefinedTable = test::withUndefinedQuantTable(jpegFile(makeJpegPicture(16, 16, 3)));
    for (Bytes* file : {&truncatedHeader, &undefinedTable}) {
        Ref<JpegImage> image = JpegImage::create();
        auto stream = test::memoryStream(*file);
        // A file may fail in readHeader or only in decode. Catching the first kind lets both reach
        // the decode below, which must return null instead of throwing.
        try {
            image->readHeader(*stream, 0x7FFFFFFF);
        } catch (const JpegError&) {
        }
        // Scale 1 differs from the stored 0, so the next check shows that the scale is put back,
        // or never changed, on failure too.
        EXPECT_FALSE(image->decode(1));
        EXPECT_EQ(image->settings().scale, 0);
    }
}

TEST(JpegImage, TruncatedDataAfterTheHeaderStillDecodes) {
    Bytes file = jpegFile(makeJpegPicture(64, 64, 3));
    // Cut a little after the start of the scan.
    const Bytes sos{0xFF, 0xDA};
    // Finds the start-of-scan marker. The 40 bytes kept are counted from the marker itself; its
    // header takes at most 16 of them, so some compressed data remains.
    const auto scan = std::search(file.begin(), file.end(), sos.begin(), sos.end());
    ASSERT_NE(scan, file.end());
    file.resize(static_cast<std::size_t>(scan - file.begin()) + 40);
    Ref<JpegImage> image = readImage(file);
    EXPECT_EQ(image->size().width, 64);
    // libjpeg treats a premature end of data as a warning and fills in what is missing, so the
    // picture keeps its full 64 rows.
    Ref<DibImage> picture = image->decode(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->dib()->rowCount(), 64);
}

TEST(JpegImage, ProgressReportsStartAndEnd) {
    // Declared before the image so that it outlives it: the callback captures nothing and reaches
    // the log through the raw context pointer registered with it.
    struct Log {
        std::vector<std::pair<int32_t, int32_t>> calls;
    } log;
    Ref<JpegImage> image = readImage(jpegFile(makeJpegPicture(16, 16, 3)));
    image->setProgressCallback({[](void* context, int32_t stage, int32_t percent, bool, const Rect&) {
                                    static_cast<Log*>(context)->calls.emplace_back(stage, percent);
                                },
                                &log});
    ASSERT_TRUE(image->decode(0));
    // Guards front and back, which need a non-empty vector, and requires the start and the end to
    // be two separate reports. Reports in between are allowed.
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(log.calls.front(), std::make_pair(int32_t(JpegImage::progressStarting), 0));
    EXPECT_EQ(log.calls.back(), std::make_pair(int32_t(JpegImage::progressEnding), 100));
}

} // namespace
} // namespace zt
