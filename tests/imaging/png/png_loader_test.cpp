/*
 * Loads PNG files the way callers do, through the loader lookup by stream and name, and checks the
 * image source that comes back. A source that was accepted gives its picture through level(),
 * which is where the conversion to rows happens, so a file can load and still fail to convert. A
 * declined file gives an empty reference and leaves the stream where it stood. The last test uses
 * the entry points that load from memory and from a path.
 */
#include "imaging/png/png_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/text/utf16.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/row_image.h"
#include "imaging/png/png_picture.h"
#include "tests/imaging/png/png_test_files.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using test::makePngPicture;
using test::PngFileBuilder;
using test::PngPicture;

Ref<ImageSource> loadFrom(Stream* stream, const String& name = u"picture.png") {
    return findImageLoader(stream, name, false, SourceSetup{});
}

// The local stream handle is gone when this returns, so tests that use it also check that the
// source works after its caller has let the stream go.
Ref<ImageSource> loadBytes(const Bytes& file) {
    auto stream = test::memoryStream(file);
    return loadFrom(stream.get());
}

// Gives null when level 0 is missing or is not a RowImage. The pointer holds no reference, so
// callers keep the source alive while they use it.
RowImage* fullPicture(ImageSource& source) {
    return dynamic_cast<RowImage*>(source.level(0, nullptr, nullptr));
}

TEST(PngLoader, RgbBecomesA24BitPictureAndRgbaA32BitOne) {
    const PngPicture p = makePngPicture(5, 3, 2, 8);
    auto rgb = loadBytes(test::pngFile(p));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->info().width, 5);
    EXPECT_EQ(rgb->info().format, bgr24Format);
    RowImage* picture = fullPicture(*rgb);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->format(), bgr24Format);
    // The file stores red, green, blue and the picture blue, green, red, so sample 2 of the file's
    // row is byte 0 here.
    EXPECT_EQ(picture->row(2)[0], p.rows[2][2]); // blue of pixel (0, 2)
    // Converted once, the decoded PNG is let go.
    EXPECT_EQ(static_cast<PngImageSource*>(rgb.get())->png(), nullptr);

    auto rgba = loadBytes(test::pngFile(makePngPicture(5, 3, 6, 8)));
    ASSERT_TRUE(rgba);
    EXPECT_EQ(fullPicture(*rgba)->format(), bgra32Format);
}

TEST(PngLoader, DeclinesAndRestoresThePosition) {
    const Bytes valid = test::pngFile(makePngPicture(2, 2, 0, 8));
    Bytes damaged = valid;
    // The signature takes 8 bytes, the chunk's length and type 8 more and the width 4, so byte 20
    // is the high byte of the height, which goes from 2 to 0xFF000002.
    damaged[20] = 0xFF; // width beyond 65535
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"zero width",
         PngFileBuilder().header(0, 5, 8, 2).imageData(PngPicture{0, 5, 8, 2, std::vector<Bytes>(5)}).end().bytes()},
        {"damaged header", damaged},
        {"truncated", Bytes(valid.begin(), valid.end() - 5)},
        {"not a PNG", Bytes(40, 'x')},
        {"empty", {}},
    };
    // The truncated file lacks the IEND chunk's CRC and the last letter of its type, so the
    // picture data is complete and only the end is damaged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three bytes of something else before the file: the loader starts where the stream stands.
        Bytes bytes{1, 2, 3};
        bytes.insert(bytes.end(), c.file.begin(), c.file.end());
        auto stream = test::memoryStream(bytes);
        stream->seek(3);
        EXPECT_FALSE(loadFrom(stream.get()));
        // Back at 3, not at 0 or wherever reading stopped, so that another loader could try the
        // same stream.
        EXPECT_EQ(stream->position(), 3);
    }
}

TEST(PngLoader, TheRegistryChoosesItByExtension) {
    auto stream = test::memoryStream(test::pngFile(makePngPicture(2, 2, 2, 8)));
    // No seek is needed after this call, since a declined stream is put back. The accepted one
    // below does move it, hence the seek(0) that follows.
    EXPECT_FALSE(loadFrom(stream.get(), u"picture.gifx"));
    EXPECT_TRUE(loadFrom(stream.get(), u"PICTURE.PNG"));
    stream->seek(0);
    EXPECT_TRUE(loadFrom(stream.get(), u""));
    // A handle that owns the stream lets it go.
    auto owned = test::memoryStream(test::pngFile(makePngPicture(2, 2, 2, 8)));
    // The handle is told that it owns the stream, so it gets a reference of its own to give up.
    // The count of 1 below is ours alone, reached while the handle is still alive.
    RefCountedObject::addRef(owned.get());
    auto handle = loadImage(owned.get(), u"a.png", true);
    ASSERT_TRUE(handle);
    EXPECT_EQ(owned->referenceCount(), 1);
}

TEST(PngLoader, EmbeddedProfileBecomesTheSourceProfile) {
    const Bytes profile(200, 0x5A);
    // A profile name of one letter, the zero that ends it, and compression method 0.
    Bytes iccp{'p', 0, 0};
    const Bytes packed = test::zlibCompress(profile);
    iccp.insert(iccp.end(), packed.begin(), packed.end());
    const Bytes file =
        PngFileBuilder().header(2, 2, 8, 2).chunk("iCCP", iccp).imageData(makePngPicture(2, 2, 2, 8)).end().bytes();
    auto stream = test::memoryStream(file);
    auto source = loadFrom(stream.get());
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->hasColorProfile());
    EXPECT_EQ(*source->colorProfile<ColorProfile>()->bytes, profile);
    // Looking for the profile must not leave the stream somewhere in the middle: after loading it
    // stands at the end of the PNG.
    EXPECT_EQ(stream->position(), int64_t(file.size()));
    EXPECT_FALSE(loadBytes(test::pngFile(makePngPicture(2, 2, 2, 8)))->hasColorProfile());
}

TEST(PngLoader, RgbWithATransparentColourShows) {
    // The transparent colour is 1, 2, 3 in 16-bit samples and both pixels are 9, 9, 9, so neither
    // matches and both must show.
    auto keyed = loadBytes(PngFileBuilder()
                               .header(2, 1, 8, 2)
                               .chunk("tRNS", {0, 1, 0, 2, 0, 3})
                               .imageData(PngPicture{2, 1, 8, 2, {{9, 9, 9, 9, 9, 9}}})
                               .end()
                               .bytes());
    ASSERT_TRUE(keyed);
    RowImage* shown = fullPicture(*keyed);
    EXPECT_EQ(shown->width(), 2);
    EXPECT_EQ(shown->row(0)[0], 9);
}

TEST(PngLoader, UnconvertiblePicturesShowBlank) {
    // An index past the palette raises inside the conversion: the PNG stays for the teardown.
    auto outOfRange = loadBytes(PngFileBuilder()
                                    .header(2, 1, 8, 3)
                                    .chunk("PLTE", {1, 2, 3})
                                    .imageData(PngPicture{2, 1, 8, 3, {{0, 9}}})
                                    .end()
                                    .bytes());
    ASSERT_TRUE(outOfRange);
    // Pixel 0 has a valid index, and its blue would be 3. The 0 shows that the whole picture is
    // blank, not converted up to the bad index.
    EXPECT_EQ(fullPicture(*outOfRange)->row(0)[0], 0);
    EXPECT_NE(static_cast<PngImageSource*>(outOfRange.get())->png(), nullptr);
}

TEST(PngLoader, SmallerLevelsComeFromTheFullPicture) {
    auto source = loadBytes(test::pngFile(makePngPicture(9, 5, 6, 8)));
    // Level 1 is requested without asking for level 0 first. Halves round up: 9 x 5 becomes 5 x 3.
    Image* half = source->level(1, nullptr, nullptr);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->width(), 5);
    EXPECT_EQ(half->height(), 3);
}

TEST(PngLoader, ProfileReaderIsRegistered) {
    bool found = false;
    for (const auto& entry : profileReaders()) found = found || entry.reader == readPngProfile;
    EXPECT_TRUE(found);
    auto none = test::memoryStream(Bytes(10, 0));
    EXPECT_FALSE(readPngProfile(none.get(), u"x"));
}

} // namespace
} // namespace zt

namespace zt {
namespace {

// Loading through the registry's callers, which keep their own reference to the stream while a
// loader that accepts may hold another: run under the sanitizer, a double free shows here.
TEST(PngThroughTheRegistry, FromMemoryAndFromFile) {
    Bytes bytes = test::pngFile(test::makePngPicture(3, 2, 2, 8));
    Ref<ImageHandle> fromMemory = loadImageFromMemory(bytes, u"m.png");
    ASSERT_TRUE(fromMemory);
    EXPECT_EQ(fromMemory->info().width, 3);
    test::TempFolder folder;
    {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before it is loaded.
        std::ofstream(folder.file("f.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Declared after the folder, so the handle is released before the folder object is destroyed.
    Ref<ImageHandle> fromFile = loadImageFromFile(fromAnsiString(folder.file("f.png")));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->info().height, 2);
}

} // namespace
} // namespace zt
