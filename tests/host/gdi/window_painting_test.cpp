/*
 * Checks that drawing through a window's device context lands in the pixel store of its top-level
 * window and reaches the null driver as present calls once the context is released or the painting
 * ends. The windows share one class, whose procedure records each message and passes it to the
 * default one unless a test switches the erasing off. A typical test makes a window through the
 * fixture, draws, reads the store and then compares the driver's log. Flag, message list and log
 * outlive a test, so SetUp resets them; several tests clear the log again just before the call
 * they measure.
 */
#include "host/gdi/window_painting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gdi/brushes.h"
#include "host/gdi/cursors.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/support/null_driver.h"

namespace host {
namespace {

using test::Section;

// What the test window's procedure does with WM_ERASEBKGND; true passes it to the default.
bool eraseByDefault = true;
// Messages of all windows of the test class in order of arrival, so back() is the latest one,
// including messages sent while another was being handled.
std::vector<UINT> seen;

// The message is recorded before the flag is looked at, so a refused erase is seen too. Returning
// 0 for WM_ERASEBKGND means "not erased", which BeginPaint passes on in fErase.
LRESULT paintedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back(message);
    if (message == WM_ERASEBKGND && !eraseByDefault) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A COLORREF has red in its lowest byte, so this is 0x001E140A, while the store holds the same
// colour as 0x000A141E. Compare store pixels with stored(), not with RGB().
constexpr COLORREF background = RGB(10, 20, 30);
// A store pixel of a colour: 0xAARRGGBB with the alpha GDI leaves, 0.
constexpr uint32_t stored(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

// Takes the edges of the window, not its size; for a child they are relative to the parent. The
// static initialiser registers the class on the first call, and later calls reuse it.
HWND makeWindow(DWORD style, RECT r, HWND parent = 0, DWORD exStyle = 0) {
    static const ATOM atom = [] {
        WNDCLASSEXW record{};
        record.cbSize = sizeof record;
        record.lpfnWndProc = paintedProc;
        record.hbrBackground = CreateSolidBrush(background);
        record.hCursor = LoadCursorW(0, reinterpret_cast<const char16_t*>(IDC_HAND));
        record.lpszClassName = u"PaintedWindow";
        return RegisterClassExW(&record);
    }();
    (void)atom;
    return CreateWindowExW(exStyle, u"PaintedWindow", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           parent, 0, 0, nullptr);
}

// Coordinates count from the window's outer corner, frame included. Rows follow each other without
// gaps: in a store 100 wide, (80, 10) is index 1080. at() throws past the last pixel, but an x
// beyond the width reads from a later row. A child's pixels are found through its top-level
// window.
uint32_t storeAt(HWND top, int32_t x, int32_t y) {
    const WindowStore s = copyWindowStore(top);
    return s.pixels.at(static_cast<std::size_t>(y) * s.width + x);
}

// Each entry reads "present", the window, then left, top, right and bottom, with right and bottom
// exclusive; further rectangles follow after a comma.
std::vector<std::string> presents() {
    std::vector<std::string> out;
    for (const std::string& call : zt::test::nullDriver().calls())
        if (call.rfind("present", 0) == 0) out.push_back(call);
    return out;
}

class WindowPainting : public ::testing::Test {
protected:
    void SetUp() override {
        eraseByDefault = true;
        seen.clear();
        zt::test::nullDriver().clearCalls();
    }
    void TearDown() override {
        // Windows go in the order they were made, a parent before its child, and the results are
        // not checked.
        for (HWND w : made) DestroyWindow(w);
    }
    HWND window(DWORD style, RECT r, HWND parent = 0, DWORD exStyle = 0) {
        made.push_back(makeWindow(style, r, parent, exStyle));
        return made.back();
    }
    std::vector<HWND> made;
};

TEST_F(WindowPainting, AWindowsContextDrawsFromItsClientArea) {
    // The frame of a captioned window: 8 pixels each side, 23 of caption.
    HWND top = window(WS_CAPTION | WS_VISIBLE, {100, 100, 200, 180});
    const HDC dc = GetDC(top);
    ASSERT_NE(dc, 0u);
    POINT origin;
    GetDCOrgEx(dc, &origin);
    // 100 + 8 across and 100 + 8 + 23 down. The client area is what the frame leaves of 100 x 80:
    // 100 - 16 = 84 wide and 80 - 31 - 8 = 41 high.
    EXPECT_EQ(origin, (POINT{108, 131}));
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box, (RECT{0, 0, 84, 41}));
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    // Column 84 is the first one outside the client area; the refused pixel must not widen the
    // presented rectangle below.
    EXPECT_EQ(SetPixel(dc, 84, 0, RGB(255, 0, 0)), CLR_INVALID);
    EXPECT_EQ(storeAt(top, 8, 31), stored(255, 0, 0));
    zt::test::nullDriver().clearCalls();
    EXPECT_EQ(ReleaseDC(top, dc), 1);
    EXPECT_EQ(presents(), (std::vector<std::string>{"present " + std::to_string(top) + " 8 31 9 32"}));
    // The window's whole context reaches the frame.
    const HDC whole = GetWindowDC(top);
    // Row 30 is the last row of the frame, just above the client area.
    const RECT line{8, 30, 92, 31};
    FillRect(whole, &line, GetSysColorBrush(COLOR_BTNTEXT));
    EXPECT_EQ(storeAt(top, 8, 30), 0u);
    EXPECT_EQ(ReleaseDC(0, whole), 0); // only with its window
    EXPECT_EQ(ReleaseDC(top, whole), 1);
}

TEST_F(WindowPainting, AChildDrawsIntoItsParentsStoreInsideTheParent) {
    HWND top = window(WS_POPUP | WS_VISIBLE, {0, 0, 100, 60});
    HWND child = window(WS_CHILD | WS_VISIBLE, {80, 10, 120, 30}, top);
    const HDC dc = GetDC(child);
    RECT box;
    GetClipBox(dc, &box);
    EXPECT_EQ(box, (RECT{0, 0, 20, 20})); // cut to the parent
    Section image(40, -20, 24);
    // Pixels are blue, green, red. A row takes 40 * 3 = 120 bytes, a multiple of 4, so there is no
    // padding and one loop can run across all rows.
    for (int32_t i = 0; i < 40 * 20 * 3; i += 3) image.bits[i + 1] = 200; // green
    EXPECT_TRUE(BitBlt(dc, 0, 0, 40, 20, image.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(storeAt(top, 80, 10), stored(0, 200, 0));
    EXPECT_EQ(storeAt(top, 99, 29), stored(0, 200, 0));
    EXPECT_EQ(storeAt(top, 79, 10), 0u);
    EXPECT_EQ(storeAt(top, 80, 30), 0u);
    zt::test::nullDriver().clearCalls();
    ReleaseDC(child, dc);
    // The copy was 40 wide, but only the 20 columns inside the parent are presented.
    EXPECT_EQ(presents(), (std::vector<std::string>{"present " + std::to_string(top) + " 80 10 100 30"}));
}

TEST_F(WindowPainting, StretchedPixelsAndTextLandInTheStore) {
    HWND top = window(WS_POPUP | WS_VISIBLE, {0, 0, 64, 32});
    const HDC dc = GetDC(top);
    BITMAPINFO info{};
    info.bmiHeader = {40, 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    const uint32_t blue = 0x000000FF;
    // One source pixel fills columns and rows 2 to 5. The result counts the 4 target rows, not the
    // single source row.
    EXPECT_EQ(StretchDIBits(dc, 2, 2, 4, 4, 0, 0, 1, 1, &blue, &info, DIB_RGB_COLORS, SRCCOPY), 4);
    EXPECT_EQ(storeAt(top, 5, 5), stored(0, 0, 255));
    // With an opaque background the text's corner pixel can be checked without knowing the glyphs.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 255));
    ExtTextOutW(dc, 20, 4, 0, nullptr, u"ab", 2, nullptr);
    EXPECT_EQ(storeAt(top, 20, 4), stored(255, 255, 255));
    zt::test::nullDriver().clearCalls();
    ReleaseDC(top, dc);
    const auto calls = presents();
    ASSERT_EQ(calls.size(), 1u);
    // The two drawings lie apart and stay separate rectangles in one present. The text's extent
    // depends on the font, so only the start of the line is compared.
    EXPECT_EQ(calls[0].rfind("present " + std::to_string(top) + " 2 2 6 6, 20 4 ", 0), 0u) << calls[0];
}

TEST_F(WindowPainting, ThePaintCycleErasesWithTheClassBrushAndPaintsTheUpdateRegion) {
    HWND top = window(WS_POPUP | WS_VISIBLE, {0, 0, 40, 30});
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(top, &paint);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(paint.rcPaint, (RECT{0, 0, 40, 30}));
    EXPECT_FALSE(paint.fErase); // the default procedure erased it
    EXPECT_EQ(storeAt(top, 39, 29), stored(10, 20, 30));
    EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
    // Drawing while painting reaches the update region only.
    InvalidateRect(top, nullptr, FALSE);
    EndPaint(top, &paint);
    const RECT part{5, 5, 10, 10};
    // Drops whatever is still invalid, so that the small rectangle alone makes up the next update
    // region.
    ValidateRect(top, nullptr);
    InvalidateRect(top, &part, FALSE);
    BeginPaint(top, &paint);
    RECT box;
    GetClipBox(paint.hdc, &box);
    EXPECT_EQ(box, part);
    const RECT all{0, 0, 40, 30};
    // Fills the whole window, yet only 5 to 9 in each direction may change; (4, 4) keeps the class
    // background.
    FillRect(paint.hdc, &all, GetSysColorBrush(COLOR_BTNTEXT));
    EXPECT_EQ(storeAt(top, 5, 5), 0u);
    EXPECT_EQ(storeAt(top, 4, 4), stored(10, 20, 30));
    zt::test::nullDriver().clearCalls();
    EndPaint(top, &paint);
    EXPECT_EQ(presents(), (std::vector<std::string>{"present " + std::to_string(top) + " 5 5 10 10"}));
    EXPECT_FALSE(EndPaint(top, &paint)); // ended already
    // A window that leaves the erasing to the paint is told so.
    eraseByDefault = false;
    InvalidateRect(top, &part, TRUE);
    BeginPaint(top, &paint);
    EXPECT_TRUE(paint.fErase);
    EndPaint(top, &paint);
}

TEST_F(WindowPainting, TheDefaultProcedurePaintsFromTheQueue) {
    HWND top = window(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10});
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // The default handling of WM_PAINT sends WM_ERASEBKGND from within, so the erase is recorded
    // after the paint message.
    EXPECT_EQ(seen.back(), static_cast<UINT>(WM_ERASEBKGND));
    EXPECT_EQ(storeAt(top, 9, 9), stored(10, 20, 30));
    EXPECT_EQ(presents(), (std::vector<std::string>{"present " + std::to_string(top) + " 0 0 10 10"}));
}

TEST_F(WindowPainting, TheCursorFollowsThePartOfTheWindow) {
    HWND top = window(WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, {100, 100, 300, 200});
    struct Case {
        LRESULT hit;
        uintptr_t cursor;
    };
    // The first element names Case to settle the list's type; the others are braced to match.
    for (const Case c : {Case{HTLEFT, IDC_SIZEWE},
                         {HTBOTTOM, IDC_SIZENS},
                         {HTTOPLEFT, IDC_SIZENWSE},
                         {HTBOTTOMLEFT, IDC_SIZENESW},
                         {HTCAPTION, IDC_ARROW},
                         {HTCLIENT, IDC_HAND}}) {
        // The low word of lParam is the hit-test code, the high word the mouse message. In the
        // client area the class cursor is expected.
        SendMessageW(top, WM_SETCURSOR, top, MAKELPARAM(static_cast<int32_t>(c.hit), WM_MOUSEMOVE));
        const auto shape = zt::test::nullDriver().cursorShape();
        ASSERT_TRUE(shape.has_value());
        EXPECT_EQ(shape->standardId, c.cursor) << c.hit;
    }
}

TEST_F(WindowPainting, ALayeredWindowShowsItsImage) {
    HWND top = window(WS_POPUP, {0, 0, 4, 4}, 0, WS_EX_LAYERED);
    Section image(2, -1, 32);
    const uint32_t pixels[] = {0x80402010, 0xFF0000FF};
    std::memcpy(image.bits, pixels, sizeof pixels);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const POINT to{10, 20};
    const SIZE size{2, 1};
    const POINT from{0, 0};
    // Position and size come from the call: the 4 x 4 window becomes 2 x 1 at (10, 20). It is
    // still hidden, yet the update is presented.
    EXPECT_TRUE(UpdateLayeredWindow(top, 0, &to, &size, image.dc, &from, 0, &blend, ULW_ALPHA));
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r, (RECT{10, 20, 12, 21}));
    WindowStore store = copyWindowStore(top);
    EXPECT_EQ(store.pixels, (std::vector<uint32_t>{0x80402010, 0xFF0000FF}));
    EXPECT_EQ(presents().back(), "present " + std::to_string(top) + " 0 0 2 1");
    // A constant alpha scales every channel.
    blend.SourceConstantAlpha = 128;
    // Null position and size leave the window where it is. The pixels are premultiplied, so colour
    // and alpha scale alike by 128/255: 0x80 becomes 0x40 and 0xFF becomes 0x80.
    UpdateLayeredWindow(top, 0, nullptr, nullptr, image.dc, nullptr, 0, &blend, ULW_ALPHA);
    store = copyWindowStore(top);
    EXPECT_EQ(store.pixels, (std::vector<uint32_t>{0x40201008, 0x80000080}));
    // Shown, it shows the image it holds.
    zt::test::nullDriver().clearCalls();
    ShowWindow(top, SW_SHOWNOACTIVATE);
    EXPECT_EQ(presents(), (std::vector<std::string>{"present " + std::to_string(top) + " 0 0 2 1"}));
    EXPECT_FALSE(GetUpdateRect(top, nullptr, FALSE));
    // Only layered top-level windows, and only ULW_ALPHA and ULW_OPAQUE.
    EXPECT_FALSE(UpdateLayeredWindow(top, 0, nullptr, nullptr, image.dc, nullptr, 0, &blend, ULW_COLORKEY));
    HWND plain = window(WS_POPUP, {0, 0, 2, 1});
    EXPECT_FALSE(UpdateLayeredWindow(plain, 0, nullptr, nullptr, image.dc, nullptr, 0, &blend, ULW_ALPHA));
}

} // namespace
} // namespace host
