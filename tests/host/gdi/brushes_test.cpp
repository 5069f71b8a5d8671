#include "host/gdi/brushes.h"

#include <gtest/gtest.h>

#include "host/winsys/system_metrics.h"
#include "tests/host/gdi/dib_sections.h"

namespace host {
namespace {

using test::Section;

TEST(Brushes, FillRectPaintsTheBrushColourInsideTheClipBox) {
    Section s(8, -4, 32);
    const HBRUSH red = CreateSolidBrush(RGB(200, 10, 20));
    IntersectClipRect(s.dc, 0, 0, 6, 4);
    const RECT r{2, 1, 10, 3};
    EXPECT_EQ(FillRect(s.dc, &r, red), 1);
    EXPECT_EQ(GetPixel(s.dc, 2, 1), RGB(200, 10, 20));
    EXPECT_EQ(GetPixel(s.dc, 5, 2), RGB(200, 10, 20));
    EXPECT_EQ(GetPixel(s.dc, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(s.dc, 2, 3), RGB(0, 0, 0));
    // Beyond the clip box nothing is written.
    EXPECT_EQ(s.bits[(1 * 8 + 6) * 4 + 2], 0);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(FillRect(s.dc, &r, red), 0);
}

TEST(Brushes, SystemColoursStandForTheirBrushes) {
    Section s(4, -1, 24);
    // A class background names a colour by its index plus one.
    const RECT all{0, 0, 4, 1};
    FillRect(s.dc, &all, static_cast<HBRUSH>(COLOR_BTNFACE + 1));
    EXPECT_EQ(GetPixel(s.dc, 0, 0), GetSysColor(COLOR_BTNFACE));
    // The shared brush follows the colour of the moment and is never deleted.
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    const int32_t index = COLOR_BTNFACE;
    const DWORD green = RGB(0, 128, 0);
    SetSysColors(1, &index, &green);
    FillRect(s.dc, &all, face);
    EXPECT_EQ(GetPixel(s.dc, 3, 0), green);
    EXPECT_TRUE(DeleteObject(face));
    COLORREF c = 0;
    EXPECT_TRUE(brushColor(face, c));
    resetSysColors();
    EXPECT_EQ(GetSysColorBrush(systemColorCount), 0u);
}

} // namespace
} // namespace host
