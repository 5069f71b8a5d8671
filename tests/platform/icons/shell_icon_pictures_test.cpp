#include "platform/icons/shell_icon_pictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/text/utf16.h"
#include "host/gdi/cursors.h"
#include "host/gdi/gdi.h"
#include "imaging/icons/icon_locations.h"
#include "imaging/pictures/pixel_format.h"
#include "platform/icons/shell_icon_service.h"
#include "tests/imaging/icons/icon_library_files.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

// As 32-bit values: alpha, red, green, blue.
constexpr uint32_t red = 0xFFFF0000;
constexpr uint32_t green = 0xFF00FF00;
constexpr uint32_t blue = 0xFF0000FF;

// A top-down DIB section of width x height with its bytes, for making icons.
struct IconBitmap {
    host::BITMAPINFO256 info{};
    host::HBITMAP bitmap = 0;
    uint8_t* bits = nullptr;

    IconBitmap(int32_t width, int32_t height, int32_t bitCount) {
        info.bmiHeader = {40, width, -height, 1, static_cast<host::WORD>(bitCount), host::BI_RGB, 0, 0, 0, 0, 0};
        info.bmiColors[1] = {255, 255, 255, 0};
        void* memory = nullptr;
        bitmap =
            host::CreateDIBSection(0, reinterpret_cast<host::BITMAPINFO*>(&info), host::DIB_RGB_COLORS, &memory, 0, 0);
        bits = static_cast<uint8_t*>(memory);
    }
    ~IconBitmap() { host::DeleteObject(bitmap); }
};

// Opaque red, then half-transparent white.
host::HICON alphaIcon() {
    IconBitmap colour(2, 1, 32);
    const uint8_t pixels[8] = {0, 0, 255, 255, 255, 255, 255, 128};
    std::memcpy(colour.bits, pixels, 8);
    const host::ICONINFO info{host::TRUE, 0, 0, colour.bitmap, colour.bitmap};
    return host::CreateIconIndirect(&info);
}

// Black, white, transparent and inverting pixels of a mask-only icon.
host::HICON maskIcon() {
    IconBitmap mask(4, 2, 1);
    mask.bits[0] = 0x30; // AND: pixels 2 and 3
    mask.bits[4] = 0x50; // XOR: pixels 1 and 3
    const host::ICONINFO info{host::TRUE, 0, 0, mask.bitmap, 0};
    return host::CreateIconIndirect(&info);
}

std::vector<uint32_t> pixelsOf(ImageHandle* picture) {
    Image* image = picture->bitmap();
    std::vector<uint32_t> pixels(static_cast<std::size_t>(image->width()));
    image->readPixels32(pixels.data(), image->width() - 1, 0, 0, 0, image->width());
    return pixels;
}

TEST(IconPictures, AnIconWithAlphaKeepsIt) {
    const host::HICON icon = alphaIcon();
    Ref<ImageHandle> premultiplied = hiconToPicture(icon, 2, 1, true);
    ASSERT_TRUE(premultiplied);
    EXPECT_EQ(premultiplied->bitmap()->format(), bgra32PremultipliedFormat);
    EXPECT_EQ(pixelsOf(premultiplied.get()), (std::vector<uint32_t>{0xFFFF0000, 0x80808080}));
    Ref<ImageHandle> straight = hiconToPicture(icon, 2, 1, false);
    ASSERT_TRUE(straight);
    EXPECT_EQ(straight->bitmap()->format(), bgra32Format);
    EXPECT_EQ(pixelsOf(straight.get()), (std::vector<uint32_t>{0xFFFF0000, 0x80FFFFFF}));
    host::DestroyIcon(icon);
}

TEST(IconPictures, AnIconWithoutAlphaGetsItFromTwoDrawings) {
    const host::HICON icon = maskIcon();
    // Black and white opaque; the transparent pixel empty, or white without alpha when straight;
    // the inverting one white where drawn over black and black over white, so opaque.
    Ref<ImageHandle> premultiplied = hiconToPicture(icon, 4, 1, true);
    ASSERT_TRUE(premultiplied);
    EXPECT_EQ(pixelsOf(premultiplied.get()), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0, 0xFFFFFFFF}));
    Ref<ImageHandle> straight = hiconToPicture(icon, 4, 1, false);
    ASSERT_TRUE(straight);
    EXPECT_EQ(pixelsOf(straight.get()), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0x00FFFFFF, 0xFFFFFFFF}));
    // Drawn at another size, stretched.
    Ref<ImageHandle> wide = hiconToPicture(icon, 8, 2, true);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->bitmap()->width(), 8);
    EXPECT_EQ(pixelsOf(wide.get())[2], 0xFFFFFFFFu);
    host::DestroyIcon(icon);
    EXPECT_FALSE(hiconToPicture(icon, 4, 1, true));
}

class LibraryPictures : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFileBytes(temp_.file("fallback.dll"),
                             test::iconLibraryFile({{9, {{32, red}, {16, green}}}, {5, {{16, blue}}}}));
        // The fixed locations name the primary library, here one of the test's.
        test::writeFileBytes(temp_.file("shipped.dll"),
                             test::iconLibraryFile({{1, {{32, red}}}, {2, {{32, green}}}, {3, {{16, blue}}}}));
        test::writeFileBytes(temp_.file("tool.dll"), test::iconLibraryFile({{7, {{16, blue}}}}));
    }
    void TearDown() override { setIconLibraryPaths(shipped_); }
    String at(const std::string& name) const { return utf8ToUtf16(temp_.file(name)); }
    static uint32_t firstPixel(const Ref<ImageHandle>& picture) {
        if (!picture) return 0;
        uint32_t p = 0;
        picture->source()->level(0, bgra32Format, nullptr)->readPixels32(&p, 0, 0, 0, 0, 1);
        return p;
    }

    test::TempFolder temp_;
    const IconLibraryPaths shipped_ = iconLibraryPaths();
};

TEST_F(LibraryPictures, AMissingPrimaryLibraryIsReplacedByTheFallback) {
    setIconLibraryPaths({at("icons.dll"), at("user.dll"), at("fallback.dll")});
    // The fallback's group 9 stands for the primary's 32.
    Ref<ImageHandle> large = extractIconFromLocation(at("icons.dll") + u",-32", true);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->bitmap()->width(), 32);
    EXPECT_EQ(large->bitmap()->format(), bgra32PremultipliedFormat);
    EXPECT_EQ(firstPixel(large), red);
    Ref<ImageHandle> small = extractIconFromLocation(at("icons.dll") + u",-32", false);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->bitmap()->width(), 16);
    EXPECT_EQ(firstPixel(small), green);
    // Any other number, or an ordinal, is the fallback's group 5.
    EXPECT_EQ(firstPixel(extractIconFromLocation(at("icons.dll") + u",3", false)), blue);
    // Another missing file has no icon, even under the primary's file name.
    EXPECT_FALSE(extractIconFromLocation(at("elsewhere/icons.dll") + u",-32", true));
    EXPECT_FALSE(extractIconFromLocation(at("missing.dll") + u",0", true));
}

TEST_F(LibraryPictures, ExtractionTakesTheNumberAfterTheLastComma) {
    EXPECT_EQ(firstPixel(extractIconFromLocation(at("fallback.dll") + u",1", false)), blue);
    EXPECT_EQ(firstPixel(extractIconFromLocation(at("fallback.dll") + u",-9", true)), red);
    EXPECT_EQ(firstPixel(extractIconFromLocation(at("fallback.dll"), true)), red);
    // No number: the whole text is the path.
    EXPECT_FALSE(extractIconFromLocation(at("fallback.dll") + u",x", true));
    EXPECT_FALSE(extractIconFromLocation(at("fallback.dll") + u",7", true));
}

TEST_F(LibraryPictures, PicturesFallBackOnTheFixedIcons) {
    setIconLibraryPaths({at("shipped.dll"), at("user.dll"), at("shipped.dll")});
    EXPECT_FALSE(shellIconPicture(at("tool.dll") + u",0", false, 0, 16));
    // Read directly.
    EXPECT_EQ(firstPixel(shellIconPicture(at("tool.dll") + u",0", false, 16, 16)), blue);
    // A library without its default group shows its first icon.
    EXPECT_EQ(firstPixel(shellIconPicture(at("tool.dll"), false, 16, 16)), blue);
    // An executable without a picture shows the application's, anything else the document's.
    EXPECT_EQ(firstPixel(shellIconPicture(at("missing.exe"), false, 32, 32)), red);
    EXPECT_EQ(firstPixel(shellIconPicture(at("missing.txt"), false, 32, 32)), green);
    // A location with a comma has no fallback.
    EXPECT_FALSE(shellIconPicture(at("missing.dll") + u",0", false, 32, 32));
}

TEST_F(LibraryPictures, ResamplingGivesTheAskedSizeInPremultipliedColour) {
    Ref<ImageHandle> kept = shellIconPicture(at("fallback.dll") + u",0", false, 24, 24);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bitmap()->width(), 32);
    Ref<ImageHandle> scaled = shellIconPicture(at("fallback.dll") + u",0", true, 24, 20);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->bitmap()->width(), 24);
    EXPECT_EQ(scaled->bitmap()->height(), 20);
    EXPECT_EQ(scaled->bitmap()->format(), bgra32PremultipliedFormat);
    EXPECT_EQ(firstPixel(scaled), red);
}

} // namespace
} // namespace zt
