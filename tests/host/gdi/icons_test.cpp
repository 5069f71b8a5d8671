#include "host/gdi/icons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/kernel/errors.h"
#include "host/winsys/module_resources.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

using test::Section;

const std::vector<RGBQUAD> blackAndWhite{{0, 0, 0, 0}, {255, 255, 255, 0}};

// The four bytes (blue, green, red, alpha) of pixel x of a top-down 32-bit section's first row.
uint32_t pixelOf(const Section& s, int32_t x) {
    uint32_t p;
    std::memcpy(&p, s.bits + 4 * x, 4);
    return p;
}

// A 2 x 1 icon with alpha: opaque red, then half-transparent white.
HICON alphaIcon() {
    Section colour(2, -1, 32);
    const uint8_t pixels[8] = {0, 0, 255, 255, 255, 255, 255, 128};
    std::memcpy(colour.bits, pixels, 8);
    const ICONINFO info{TRUE, 0, 0, colour.bitmap, colour.bitmap};
    return CreateIconIndirect(&info);
}

// A 4 x 1 monochrome icon: AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1 XOR 0 transparent, AND 1
// XOR 1 inverting.
HICON maskIcon() {
    Section mask(4, -2, 1, blackAndWhite);
    mask.bits[0] = 0x30; // AND: pixels 2 and 3
    mask.bits[4] = 0x50; // XOR: pixels 1 and 3
    const ICONINFO info{TRUE, 0, 0, mask.bitmap, 0};
    return CreateIconIndirect(&info);
}

TEST(Icons, AnIconWithAlphaIsBlendedPremultipliedOverTheTarget) {
    const HICON icon = alphaIcon();
    // Over a zero target the target takes the icon's colour, premultiplied, and its alpha.
    Section clear(2, -1, 32);
    ASSERT_TRUE(DrawIconEx(clear.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(pixelOf(clear, 0), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(clear, 1), 0x80808080u);
    // Over an opaque blue target half the blue stays under the white.
    Section blue(2, -1, 32);
    for (int i = 0; i < 2; ++i) std::memcpy(blue.bits + 4 * i, "\xFF\x00\x00\xFF", 4);
    ASSERT_TRUE(DrawIconEx(blue.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(pixelOf(blue, 0), 0xFFFF0000u);
    EXPECT_EQ(pixelOf(blue, 1), 0xFF8080FFu);
    // A 24-bit target gets the colour only.
    Section white(2, -1, 24);
    std::memset(white.bits, 0xFF, 8);
    ASSERT_TRUE(DrawIconEx(white.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(GetPixel(white.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(white.dc, 1, 0), RGB(255, 255, 255));
    DestroyIcon(icon);
}

TEST(Icons, AnIconWithoutAlphaAppliesItsMasksAndLeavesTheAlphaAlone) {
    const HICON icon = maskIcon();
    Section grey(4, -1, 32);
    for (int i = 0; i < 4; ++i) std::memcpy(grey.bits + 4 * i, "\x40\x50\x60\x11", 4);
    ASSERT_TRUE(DrawIconEx(grey.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(pixelOf(grey, 0), 0x11000000u); // black
    EXPECT_EQ(pixelOf(grey, 1), 0x11FFFFFFu); // white
    EXPECT_EQ(pixelOf(grey, 2), 0x11605040u); // the target shows through
    EXPECT_EQ(pixelOf(grey, 3), 0x119FAFBFu); // inverted
    // A colour icon without alpha: the mask, then the colour XOR-ed over it (where the mask is
    // set, colour that is not black shows as well, as on the system).
    Section colour(2, -1, 24);
    colour.bits[2] = 0xFF; // red
    colour.bits[3] = 0xFF; // blue
    Section mask(2, -1, 1, blackAndWhite);
    mask.bits[0] = 0x40; // pixel 1 transparent
    const ICONINFO info{TRUE, 0, 0, mask.bitmap, colour.bitmap};
    const HICON masked = CreateIconIndirect(&info);
    Section zero(2, -1, 32);
    ASSERT_TRUE(DrawIconEx(zero.dc, 0, 0, masked, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(pixelOf(zero, 0), 0x00FF0000u);
    EXPECT_EQ(pixelOf(zero, 1), 0x000000FFu);
    DestroyIcon(masked);
    DestroyIcon(icon);
}

TEST(Icons, DrawingStretchesAndStaysInTheClipBox) {
    const HICON icon = alphaIcon();
    Section target(4, -2, 32);
    // Twice as wide and high, moved one pixel right: the first column and what passes the
    // right edge are left out.
    ASSERT_TRUE(DrawIconEx(target.dc, 1, 0, icon, 4, 2, 0, 0, DI_NORMAL));
    for (int32_t y = 0; y < 2; ++y) {
        const uint8_t* row = target.bits + 16 * y;
        uint32_t p[4];
        std::memcpy(p, row, 16);
        EXPECT_EQ(p[0], 0u);
        EXPECT_EQ(p[1], 0xFFFF0000u);
        EXPECT_EQ(p[2], 0xFFFF0000u);
        EXPECT_EQ(p[3], 0x80808080u);
    }
    DestroyIcon(icon);
}

TEST(Icons, DrawingRefusesWhatItDoesNotDraw) {
    const HICON icon = alphaIcon();
    Section target(2, -1, 32);
    EXPECT_FALSE(DrawIconEx(target.dc, 0, 0, icon, 0, 0, 0, 0, DI_IMAGE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_FALSE(DrawIconEx(target.dc, 0, 0, icon, 0, 0, 0, 7, DI_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(DrawIconEx(target.dc, 0, 0, target.bitmap, 0, 0, 0, 0, DI_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ICON_HANDLE);
    DestroyIcon(icon);
    EXPECT_FALSE(DrawIconEx(target.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL));
}

// Files of the form "PE n" hold n icon groups; "ICO" is an icon file. An icon's one pixel tells
// what it was made from: the group's index (or id) and the size asked.
class FakeReaders : public ModuleResourceReader, public IconFileReader {
public:
    int32_t iconGroupCount(const uint8_t* data, std::size_t size) override {
        const std::string text(reinterpret_cast<const char*>(data), size);
        return text.rfind("PE ", 0) == 0 ? std::stoi(text.substr(3)) : -1;
    }
    bool iconGroup(const uint8_t* data, std::size_t size, int32_t index, std::vector<uint8_t>& iconFile) override {
        const int32_t groups = iconGroupCount(data, size);
        if (index >= groups || index < -100) return false;
        const std::string text = "GROUP " + std::to_string(index);
        iconFile.assign(text.begin(), text.end());
        return true;
    }
    bool string(const uint8_t*, std::size_t, uint32_t, std::u16string&) override { return false; }
    bool decode(const uint8_t* data, std::size_t size, int32_t width, int32_t, CursorShape& image) override {
        const std::string text(reinterpret_cast<const char*>(data), size);
        const int32_t group = text == "ICO" ? 50 : text.rfind("GROUP ", 0) == 0 ? std::stoi(text.substr(6)) : 99;
        if (group == 99) return false;
        image.width = image.height = 1;
        image.pixels = {static_cast<uint32_t>(0xFF000000u | (group & 0xFF) << 8 | width)};
        return true;
    }
};

class IconExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        setModuleResourceReader(&readers_);
        setIconFileReader(&readers_);
        write("library.dll", "PE 3");
        write("single.ico", "ICO");
        write("other.txt", "text");
    }
    void TearDown() override {
        setModuleResourceReader(nullptr);
        setIconFileReader(nullptr);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder_.file(name), std::ios::binary) << text;
    }
    std::u16string path(const std::string& name) const {
        const std::string p = folder_.file(name);
        return std::u16string(p.begin(), p.end());
    }
    // The pixel of an icon, 0 for none; the icon is destroyed.
    static uint32_t take(HICON icon) {
        if (!icon) return 0;
        Section s(1, -1, 32);
        DrawIconEx(s.dc, 0, 0, icon, 0, 0, 0, 0, DI_NORMAL);
        DestroyIcon(icon);
        uint32_t p;
        std::memcpy(&p, s.bits, 4);
        return p;
    }

    FakeReaders readers_;
    zt::test::TempFolder folder_;
};

TEST_F(IconExtraction, CountsTheIconsOfAFile) {
    EXPECT_EQ(ExtractIconExW(path("library.dll").c_str(), -1, nullptr, nullptr, 0), 3u);
    EXPECT_EQ(ExtractIconExW(path("single.ico").c_str(), -1, nullptr, nullptr, 0), 1u);
    EXPECT_EQ(ExtractIconExW(path("other.txt").c_str(), -1, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(ExtractIconExW(path("missing.dll").c_str(), -1, nullptr, nullptr, 0), 0u);
}

TEST_F(IconExtraction, ExtractsLargeAndSmallIconsFromAnOrdinalOrAnId) {
    HICON large[3] = {}, small[3] = {};
    EXPECT_EQ(ExtractIconExW(path("library.dll").c_str(), 1, large, small, 3), 2u);
    EXPECT_EQ(take(large[0]), 0xFF000120u);
    EXPECT_EQ(take(small[0]), 0xFF000110u);
    EXPECT_EQ(take(large[1]), 0xFF000220u);
    EXPECT_EQ(take(small[1]), 0xFF000210u);
    EXPECT_EQ(large[2], 0u);

    HICON one = 0;
    // A negative index is an id: one icon at most.
    EXPECT_EQ(ExtractIconExW(path("library.dll").c_str(), -2, nullptr, &one, 5), 1u);
    EXPECT_EQ(take(one), 0xFF00FE10u);
    EXPECT_EQ(ExtractIconExW(path("single.ico").c_str(), 0, &one, nullptr, 1), 1u);
    EXPECT_EQ(take(one), 0xFF003220u);
    EXPECT_EQ(ExtractIconExW(path("single.ico").c_str(), 1, &one, nullptr, 1), 0u);
    EXPECT_EQ(ExtractIconExW(path("other.txt").c_str(), 0, &one, nullptr, 1), 0u);
    EXPECT_EQ(ExtractIconExW(path("library.dll").c_str(), 0, nullptr, nullptr, 1), 0u);
}

TEST_F(IconExtraction, WithoutAModuleReaderOnlyIconFilesAreRead) {
    setModuleResourceReader(nullptr);
    HICON one = 0;
    EXPECT_EQ(ExtractIconExW(path("library.dll").c_str(), 0, &one, nullptr, 1), 0u);
    EXPECT_EQ(ExtractIconExW(path("single.ico").c_str(), 0, &one, nullptr, 1), 1u);
    EXPECT_EQ(take(one), 0xFF003220u);
}

} // namespace
} // namespace host
