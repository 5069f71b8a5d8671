/*
 * Checks the bitmap and device side of GDI: DIB sections and their row order, copying and
 * stretching between depths, device capabilities taken from the displays, and clipping. Most tests
 * write known bytes into a section's memory, run one call on its context, and read the result back
 * through GetPixel or from the memory itself. The device tests instead set up displays in the null
 * driver first, and ask for contexts afterwards.
 */
#include "host/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/kernel/errors.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/support/null_driver.h"

namespace host {
namespace {

using test::Section;

TEST(GdiSections, RowOrderFollowsTheSignOfTheHeight) {
    for (int32_t sign : {1, -1}) {
        SCOPED_TRACE(sign);
        Section s(2, 2 * sign, 24);
        ASSERT_TRUE(s.bitmap);
        // Memory row 0: blue 10 at x 0. Stride 8 (6 bytes padded to 4).
        s.bits[0] = 10;
        s.bits[8] = 20;
        // The y at which memory row 0 appears: the bottom row, 1, for a positive height and the
        // top row, 0, for a negative one.
        int32_t firstRowY = sign > 0 ? 1 : 0;
        EXPECT_EQ(GetPixel(s.dc, 0, firstRowY), RGB(0, 0, 10));
        EXPECT_EQ(GetPixel(s.dc, 0, 1 - firstRowY), RGB(0, 0, 20));
        // Just past the right edge of a section two pixels wide.
        EXPECT_EQ(GetPixel(s.dc, 2, 0), CLR_INVALID);
    }
}

TEST(GdiSections, UnusableDescriptionsFailWithoutBits) {
    BITMAPINFO256 info{};
    // Starts out non-null, so that the null seen after the first failure must have been written by
    // the call.
    void* bits = reinterpret_cast<void*>(1);
    // An unsupported depth, a zero width, a zero height, too wide a row, and a picture that would
    // take 60000 * 60000 * 4 = 14.4 billion bytes.
    for (auto [w, h, count] : {std::tuple{4, 4, 7}, {0, 4, 24}, {4, 0, 24}, {70000, 1, 8}, {60000, 60000, 32}}) {
        info.bmiHeader = {40, w, h, 1, static_cast<WORD>(count), BI_RGB, 0, 0, 0, 0, 0};
        EXPECT_EQ(CreateDIBSection(0, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, 0, 0), 0u);
        EXPECT_EQ(bits, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(GdiBitBlt, ConvertsClipsAndReadsBack) {
    Section source(3, -1, 32), dest(2, -2, 24);
    const uint8_t pixels[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    std::memcpy(source.bits, pixels, sizeof pixels);
    // From (1, 0) to (-1, 1): the cut column moves the source to (2, 0).
    EXPECT_TRUE(BitBlt(dest.dc, -1, 1, 3, 3, source.dc, 1, 0, SRCCOPY));
    // Source pixel 2 holds the bytes 7, 8, 9 in blue, green, red order, hence RGB(9, 8, 7).
    // Destination column 1 would need source column 3, which does not exist, and keeps its 0.
    EXPECT_EQ(GetPixel(dest.dc, 0, 1), RGB(9, 8, 7));
    EXPECT_EQ(GetPixel(dest.dc, 1, 1), 0u);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), 0u);
    // Reading the destination back into another context.
    Section back(1, 1, 32);
    EXPECT_TRUE(BitBlt(back.dc, 0, 0, 1, 1, dest.dc, 0, 1, SRCCOPY));
    // Only the three colour bytes are compared, as the fourth has no counterpart in the 24-bit
    // section.
    EXPECT_EQ(std::memcmp(back.bits, pixels + 8, 3), 0);
    // Raster operations other than SRCCOPY are refused.
    EXPECT_FALSE(BitBlt(back.dc, 0, 0, 1, 1, dest.dc, 0, 0, 0x00EE0086));
}

// The window canvas's copy: 24-bit rows into 32-bit ones, the fourth byte cleared, from a
// bottom-up section into a top-down one and cut to the destination.
TEST(GdiBitBlt, TwentyFourBitsIntoThirtyTwo) {
    Section source(3, 2, 24), dest(3, -2, 32);
    // Bottom-up: memory row 0 is y 1. Stride 12.
    const uint8_t rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
    std::memcpy(source.bits, rows, sizeof rows);
    // A filler other than 0 tells bytes that were not touched from fourth bytes that were cleared.
    std::memset(dest.bits, 0xAA, 3 * 2 * 4);
    EXPECT_TRUE(BitBlt(dest.dc, 1, 0, 3, 2, source.dc, 0, 0, SRCCOPY));
    // Copying to x 1 leaves column 0 alone and cuts the third source column. The top row comes
    // from the second memory row, the one starting with 11.
    const uint8_t expected[] = {0xAA, 0xAA, 0xAA, 0xAA, 11, 12, 13, 0, 14, 15, 16, 0,
                                0xAA, 0xAA, 0xAA, 0xAA, 1,  2,  3,  0, 4,  5,  6,  0};
    EXPECT_EQ(std::memcmp(dest.bits, expected, sizeof expected), 0);
}

TEST(GdiBitBlt, OverlappingCopyWithinOneSection) {
    Section s(1, -3, 8);
    for (int i = 0; i < 3; ++i) s.bits[i * 4] = static_cast<uint8_t>(i + 1);
    // Rows 0 and 1 move down by one within the same memory. Copied from the top down, row 1 would
    // be overwritten before it was read and the result would be 1, 1, 1 instead of 1, 1, 2.
    EXPECT_TRUE(BitBlt(s.dc, 0, 1, 1, 2, s.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(s.bits[0], 1);
    EXPECT_EQ(s.bits[4], 1);
    EXPECT_EQ(s.bits[8], 2);
}

TEST(GdiStretchDIBits, NearestNeighbourWithBottomUpSourceRows) {
    Section dest(4, -4, 24);
    // A bottom-up 2 x 2 source: memory row 0 is the bottom row.
    BITMAPINFO256 info{};
    info.bmiHeader = {40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    const uint8_t bits[] = {1, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 4, 0, 0, 0, 0};
    // Each source pixel becomes a 2 x 2 block: 3 and 4 on top, 1 and 2 below. The return value is
    // the number of rows, 4.
    EXPECT_EQ(StretchDIBits(dest.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                            SRCCOPY),
              4);
    EXPECT_EQ(GetPixel(dest.dc, 0, 0), RGB(0, 0, 3));
    EXPECT_EQ(GetPixel(dest.dc, 3, 1), RGB(0, 0, 4));
    EXPECT_EQ(GetPixel(dest.dc, 1, 3), RGB(0, 0, 1));
    EXPECT_EQ(GetPixel(dest.dc, 2, 2), RGB(0, 0, 2));
    // ySrc 1 of a bottom-up DIB is its top row.
    Section one(1, 1, 24);
    StretchDIBits(one.dc, 0, 0, 1, 1, 1, 1, 1, 1, bits, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(one.dc, 0, 0), RGB(0, 0, 4));
}

TEST(GdiDevice, CapsAndCompatibleBitmapsFollowTheScreen) {
    zt::test::ScopedDisplayFacts saved;
    for (int32_t green : {5, 6}) {
        SCOPED_TRACE(green);
        DisplayInfo display;
        display.bounds = {0, 0, 800, 600};
        display.bitsPerPixel = 16;
        display.greenBits16 = green;
        display.dpi = 120;
        zt::test::nullDriver().setDisplays({display});
        HDC screen = GetDC(0);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
        EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
        EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 120);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ stock = SelectObject(memory, bitmap);
        EXPECT_NE(stock, 0u);
        // SetPixel returns the colour as stored, with the lost bits as zeros. Six bits keep 100 /
        // 4 = 25, which reads back as 25 * 4 = 100; five bits keep 100 / 8 = 12, which reads back
        // as 12 * 8 = 96.
        EXPECT_EQ(SetPixel(memory, 0, 0, RGB(0, 100, 0)), RGB(0, green == 6 ? 100 : 96, 0));
        EXPECT_FALSE(DeleteObject(bitmap)); // still selected
        // Putting the stock bitmap back frees this one for deletion, which succeeds just once.
        EXPECT_EQ(SelectObject(memory, stock), bitmap);
        EXPECT_TRUE(DeleteDC(memory));
        EXPECT_TRUE(DeleteObject(bitmap));
        EXPECT_FALSE(DeleteObject(bitmap));
        ReleaseDC(0, screen);
    }
}

TEST(GdiDevice, ScreenAndDisplayContextsReportThePrimaryMonitor) {
    zt::test::ScopedDisplayFacts saved;
    // The secondary monitor is listed first and lies at negative coordinates, so taking the first
    // display, or assuming the desktop starts at 0, 0, would give wrong answers below.
    DisplayInfo side;
    side.primary = false;
    side.bounds = {-1280, -200, 0, 824};
    side.dpi = 144;
    DisplayInfo primary;
    primary.bounds = {0, 0, 2560, 1440};
    primary.dpi = 120;
    primary.refreshRate = 144;
    primary.bitsPerPixel = 24;
    zt::test::nullDriver().setDisplays({side, primary});
    HDC screen = GetDC(0);
    HDC display = CreateDCW(u"Display", nullptr, nullptr, nullptr);
    ASSERT_NE(display, 0u);
    // CreateDCW makes a context of its own, to be deleted by its caller, while the one from GetDC
    // has to be released.
    EXPECT_NE(display, screen);
    for (HDC dc : {screen, display}) {
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
        EXPECT_EQ(GetDeviceCaps(dc, VREFRESH), 144);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2560);
        // The screen covers every monitor.
        RECT box;
        EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
        // The smallest rectangle around both monitors. The origin checked next stays at 0, 0, the
        // primary monitor's corner, not that of this box.
        EXPECT_EQ(box, (RECT{-1280, -200, 2560, 1440}));
        POINT origin{5, 5};
        EXPECT_TRUE(GetDCOrgEx(dc, &origin));
        EXPECT_EQ(origin, (POINT{0, 0}));
    }
    EXPECT_FALSE(DeleteDC(screen)); // given by GetDC: released, not deleted
    EXPECT_TRUE(DeleteDC(display));
    // A deleted context answers 0 rather than its old values.
    EXPECT_EQ(GetDeviceCaps(display, VREFRESH), 0);
    ReleaseDC(0, screen);
    EXPECT_EQ(CreateDCW(u"WINSPOOL", nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Naming a particular display device is refused as well; the context for the whole screen is
    // the one on offer.
    EXPECT_EQ(CreateDCW(u"DISPLAY", u"\\\\.\\DISPLAY1", nullptr, nullptr), 0u);
}

TEST(GdiClipping, ClipBoxesNarrowDrawing) {
    Section s(4, -3, 32);
    RECT box;
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 4, 3}));
    POINT origin;
    EXPECT_TRUE(GetDCOrgEx(s.dc, &origin));
    EXPECT_EQ(origin, (POINT{0, 0}));

    // The rectangle is cut to the section: its top of -5 becomes 0, leaving columns 1 and 2 of
    // rows 0 and 1.
    EXPECT_EQ(IntersectClipRect(s.dc, 1, -5, 3, 2), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(s.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{1, 0, 3, 2}));
    // Outside the clip box pixels can be neither set nor read, even where the section has memory
    // for them.
    EXPECT_EQ(SetPixel(s.dc, 0, 0, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_EQ(SetPixel(s.dc, 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(s.dc, 3, 1), CLR_INVALID);

    Section source(4, -3, 32);
    std::memset(source.bits, 0x7F, 4 * 4 * 3);
    EXPECT_TRUE(BitBlt(s.dc, 0, 0, 4, 3, source.dc, 0, 0, SRCCOPY));
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(s.bits);
    const uint32_t grey = 0x7F7F7F7F;
    // Only columns 1 and 2 of rows 0 and 1 were reached.
    const uint32_t expected[12] = {0, grey, grey, 0, 0, grey, grey, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;

    // A second cut that misses the first leaves nothing.
    EXPECT_EQ(IntersectClipRect(s.dc, 3, 0, 4, 3), NULLREGION);
    EXPECT_EQ(GetClipBox(s.dc, &box), NULLREGION);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    BITMAPINFO256 info{};
    info.bmiHeader = {40, 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const uint32_t white = 0xFFFFFF;
    StretchDIBits(s.dc, 0, 0, 4, 3, 0, 0, 1, 1, &white, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    // The stretched white pixel must have changed nothing, so the same expectation holds again.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], expected[i]) << i;

    EXPECT_EQ(GetClipBox(0x1234, &box), ERROR);
    EXPECT_EQ(IntersectClipRect(0x1234, 0, 0, 1, 1), ERROR);
    EXPECT_FALSE(GetDCOrgEx(0x1234, &origin));
}

TEST(GdiClipping, ReleasingTheScreenDropsItsClip) {
    HDC screen = GetDC(0);
    // An empty rectangle clips everything away, which makes a leftover clip easy to see after the
    // next GetDC.
    EXPECT_EQ(IntersectClipRect(screen, 0, 0, 0, 0), NULLREGION);
    ReleaseDC(0, screen);
    screen = GetDC(0);
    RECT box;
    EXPECT_EQ(GetClipBox(screen, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 1920, 1080}));
    ReleaseDC(0, screen);
}

} // namespace
} // namespace host
