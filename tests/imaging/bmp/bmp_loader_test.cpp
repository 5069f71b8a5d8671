/*
 * Loads small BMP files through the image registry and straight through loadBmpImage. A picture
 * whose alpha is zero throughout comes out opaque, and a declined file leaves the stream where it
 * was. Both alpha tests share one two-pixel picture that differs only in its last byte.
 */
#include "imaging/bmp/bmp_loader.h"

#include <gtest/gtest.h>

#include "imaging/loading/image_loader.h"
#include "tests/imaging/bmp/bmp_test_files.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/support/test_main.h"

namespace zt {
namespace {

using test::BmpFields;

BmpFields thirtyTwoBit(uint8_t alpha) {
    BmpFields f;
    f.bits = 32;
    f.width = 2;
    f.pixels = {1, 2, 3, 0, 4, 5, 6, alpha}; // blue, green, red, alpha twice
    return f;
}

TEST(BmpLoader, RegistryLoadsBmpFilesWithZeroAlphaMadeOpaque) {
    Ref<ImageHandle> handle = loadImageFromMemory(test::bmpFile(thirtyTwoBit(0)), u"pictures/a.BMP");
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->info().name, u"pictures/a.BMP");
    EXPECT_EQ(handle->info().width, 2);
    EXPECT_EQ(handle->info().height, 1);
    EXPECT_EQ(handle->info().format, bgra32Format);
    EXPECT_EQ(test::pictureBytes(handle->bitmap()), (Bytes{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(BmpLoader, AnyNonZeroAlphaIsKept) {
    Ref<MemoryStream> stream = test::streamOfBytes(test::bmpFile(thirtyTwoBit(9)));
    Ref<ImageSource> source = loadBmpImage(stream.get(), u"b.dib", false, {});
    ASSERT_TRUE(source);
    // One alpha of 9 settles it for the whole picture: the first pixel keeps its 0.
    EXPECT_EQ(test::pictureBytes(source->level(0, nullptr, nullptr)), (Bytes{1, 2, 3, 0, 4, 5, 6, 9}));
}

TEST(BmpLoader, DeclinesDamagedFilesWithThePositionBack) {
    BmpFields cutPalette;
    cutPalette.bits = 8;
    // The file is built with 54 bytes, so the resize adds two and the stated size of 56 matches
    // the data.
    cutPalette.fileSize = 14 + 40 + 2; // the palette's first entry cut in half: a read error inside
    Bytes palette = test::bmpFile(cutPalette);
    palette.resize(*cutPalette.fileSize);
    BmpFields flat;
    flat.height = 0;
    for (const Bytes& bytes : {palette, test::bmpFile(flat), Bytes{'B', 'M'}}) {
        // Two bytes in front tell a restored position from a rewind to 0.
        Ref<MemoryStream> stream = test::streamOfBytes(bytes, {0, 0});
        EXPECT_FALSE(loadBmpImage(stream.get(), u"c.bmp", false, {}));
        EXPECT_EQ(stream->position(), 2);
    }
}

} // namespace
} // namespace zt
