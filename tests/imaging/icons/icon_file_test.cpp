/*
 * Exercises reading an icon or cursor directory from a stream, loading single entries, choosing
 * the entry for a wanted size and halving the choice down towards it. The files are built in
 * memory and opened through iconFileOf, which gives the stream to the IconFile. The choice is
 * checked twice, by index and by a pixel, because sized() colours each image with its directory
 * width. A header of the wrong kind gives an empty file, a cut-off one throws, and a damaged image
 * costs only its own entry.
 */
#include "imaging/icons/icon_file.h"

#include <gtest/gtest.h>

#include "foundation/core/errors.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/imaging/icons/icon_test_files.h"
#include "tests/imaging/picture_fixtures.h"
#include "tests/imaging/png/png_test_files.h"

namespace zt {
namespace {

using test::IconEntryBytes;

// A directory entry of that size and bit count over a small DIB image.
IconEntryBytes sized(uint8_t width, uint8_t height, uint16_t bits) {
    // The image is 1 x 1 whatever the directory claims. Its blue byte, first in memory, is the
    // width: sized(48, 48, 32) gives the pixel 0xFF000030, so the first byte read back is 48.
    return {width, height, 0, 1, bits, test::iconImage32(1, 1, 0xFF000000u | width)};
}

// detach() gives up the reference held here and the true lets the file release it, so the stream
// is released exactly once.
Ref<IconFile> iconFileOf(const Bytes& bytes, const Bytes& prefix = {}) {
    return IconFile::create(test::streamOfBytes(bytes, prefix).detach(), true, u"test.ico");
}

TEST(IconFiles, DirectoryEntriesAndTheirPictures) {
    const Bytes png = test::pngFile(test::makePngPicture(3, 2, 6, 8));
    const Bytes file = test::iconDirectoryFile(
        1, {{2, 2, 0, 1, 32, test::iconImage32(2, 2, 0x80332211)}, {0, 0, 0, 1, 32, png}, {4, 4, 0, 1, 8, {1, 2, 3}}});
    // The directory counts its offsets from where it begins.
    Ref<IconFile> icons = iconFileOf(file, {9, 9, 9});
    EXPECT_EQ(icons->basePosition(), 3);
    EXPECT_FALSE(icons->isCursor());
    ASSERT_EQ(icons->count(), 3);
    EXPECT_EQ(icons->entries()[1].bytesInResource, png.size());
    EXPECT_EQ(icons->name(), u"test.ico");

    Ref<ImageHandle> dib = icons->loadEntry(0);
    ASSERT_TRUE(dib);
    Image* picture = dib->bitmap();
    EXPECT_EQ(picture->format(), bgra32Format);
    // 0x80332211 is alpha 80, red 33, green 22, blue 11; in BGRA order that is 11 22 33 80, once
    // for each of the 2 x 2 pixels.
    EXPECT_EQ(test::pictureBytes(picture), (Bytes{0x11, 0x22, 0x33, 0x80, 0x11, 0x22, 0x33, 0x80, //
                                                  0x11, 0x22, 0x33, 0x80, 0x11, 0x22, 0x33, 0x80}));
    Ref<ImageHandle> fromPng = icons->loadEntry(1);
    ASSERT_TRUE(fromPng);
    // The directory gives this entry sides of 0, so 3 x 2 can only come from the PNG itself.
    EXPECT_EQ(fromPng->info().width, 3);
    EXPECT_EQ(fromPng->info().height, 2);

    // Index 2 is in range but its three bytes are no image; 3 and -1 lie just outside the range.
    // All three give null instead of throwing.
    EXPECT_FALSE(icons->loadEntry(2)) << "a damaged image";
    EXPECT_FALSE(icons->loadEntry(3));
    EXPECT_FALSE(icons->loadEntry(-1));
}

TEST(IconFiles, CursorsAndHeadersThatAreNone) {
    Ref<IconFile> cursor = iconFileOf(test::iconDirectoryFile(2, {{1, 1, 0, 5, 7, test::iconImage32(1, 1, 0)}}));
    EXPECT_TRUE(cursor->isCursor());
    EXPECT_EQ(cursor->entries()[0].planes, 5);   // hot-spot x
    EXPECT_EQ(cursor->entries()[0].bitCount, 7); // hot-spot y

    // As little-endian words: a first word of 1 instead of 0, a type of 3, and a count of 0. The
    // first two promise an entry that does not follow, yet do not throw, so they are turned down
    // before the directory is read.
    for (Bytes header : {Bytes{1, 0, 1, 0, 1, 0}, Bytes{0, 0, 3, 0, 1, 0}, Bytes{0, 0, 1, 0, 0, 0}}) {
        Ref<IconFile> none = iconFileOf(header);
        EXPECT_EQ(none->count(), 0);
        EXPECT_FALSE(none->bestEntry(16, 16, false));
    }
    // With a valid start, missing bytes are an error: the first stream ends inside the type word,
    // the second promises two entries and ends four bytes into the first.
    EXPECT_THROW(iconFileOf(Bytes{0, 0, 1}), StreamReadError);
    EXPECT_THROW(iconFileOf(Bytes{0, 0, 1, 0, 2, 0, 16, 16, 0, 0}), StreamReadError);
}

TEST(IconFiles, AnOwnedStreamGoesWithTheFile) {
    Ref<MemoryStream> stream = test::streamOfBytes(Bytes{0, 0, 1, 0, 0, 0});
    // The extra reference keeps the stream alive to be counted after the file goes. Owning takes
    // over a reference without adding one, so the count stays 2 and then drops to 1.
    RefCountedObject::addRef(stream.get());
    Ref<IconFile> file = IconFile::create(stream.get(), true, {});
    EXPECT_EQ(stream->referenceCount(), 2);
    file.reset();
    EXPECT_EQ(stream->referenceCount(), 1);
    // The first file has read the header, so the stream must go back to it before a second one can
    // be created.
    stream->seek(0);
    Ref<IconFile> borrowing = IconFile::create(stream.get(), false, {});
    borrowing.reset();
    EXPECT_EQ(stream->referenceCount(), 1);
}

TEST(IconFiles, TheBestEntryForAWantedSize) {
    struct Case {
        const char* what;
        std::vector<IconEntryBytes> entries;
        int32_t width;
        int32_t height;
        int32_t chosen;
    };
    const Case cases[] = {
        // The fit candidate is first 32 x 32, then 48 x 48 for its higher bit count.
        {"bit count over size", {sized(16, 16, 32), sized(32, 32, 8), sized(48, 48, 32)}, 24, 24, 2},
        {"smallest that fits", {sized(48, 48, 32), sized(32, 32, 32), sized(16, 16, 32)}, 24, 24, 1},
        {"an exact fit", {sized(16, 16, 32), sized(32, 32, 32)}, 16, 16, 0},
        {"largest of the smaller", {sized(16, 16, 32), sized(32, 32, 32)}, 64, 64, 1},
        // A side of 0 counts as 255, short of a wanted 256.
        {"256 counts as 255", {sized(0, 0, 32)}, 256, 256, 0},
        {"256 fits 255", {sized(128, 128, 32), sized(0, 0, 32)}, 255, 255, 1},
        // Smaller one way only is a fit; a later fit that is narrower replaces it.
        {"fits compare by either side", {sized(64, 16, 32), sized(40, 40, 32)}, 32, 32, 1},
        {"empty", {}, 16, 16, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<IconFile> file =
            c.entries.empty() ? iconFileOf(Bytes{0, 0, 1, 0, 0, 0}) : iconFileOf(test::iconDirectoryFile(1, c.entries));
        EXPECT_EQ(file->bestEntryIndex(c.width, c.height), c.chosen);
        Ref<ImageHandle> best = file->bestEntry(c.width, c.height, false);
        ASSERT_EQ(bool(best), c.chosen >= 0);
        if (best) {
            // Compares the blue byte with the width of the expected entry, so bestEntry must have
            // loaded the image that bestEntryIndex named.
            EXPECT_EQ(test::pictureBytes(best->bitmap())[0], c.entries[std::size_t(c.chosen)].width);
        }
    }
}

TEST(IconFiles, SteppingDownHalvesWhileTwiceTheWantedSize) {
    struct Case {
        int32_t wanted;
        int32_t side;
    };
    // Starting from 64, a wanted 16 halves twice (64 >= 32, then 32 >= 32) and stops at 16. A
    // wanted 17 halves once, as 32 < 34, and 33 not at all, as 64 < 66. The result is therefore
    // never below the wanted size here.
    const Case cases[] = {{16, 16}, {17, 32}, {32, 32}, {33, 64}, {64, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        Ref<IconFile> file =
            iconFileOf(test::iconDirectoryFile(1, {{64, 64, 0, 1, 32, test::iconImage32(64, 64, 0xFF445566)}}));
        Ref<ImageHandle> picture = file->bestEntry(c.wanted, c.wanted, true);
        file.reset();
        ASSERT_TRUE(picture);
        // The level lives on after the file and the first handle went.
        Image* level = picture->bitmap();
        EXPECT_EQ(level->width(), c.side);
        EXPECT_EQ(level->height(), c.side);
        EXPECT_EQ(test::pictureBytes(level)[0], 0x66);
    }
}

} // namespace
} // namespace zt
