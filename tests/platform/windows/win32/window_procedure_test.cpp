#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/services/accent_color.h"
#include "host/gdi/gdi.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/system_services.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "imaging/pictures/dib_section.h"
#include "platform/system/os_version.h"
#include "platform/windows/win32/win32_window_backend.h"
#include "tests/platform/windows/win32/backend_fixture.h"

namespace zt {
namespace {

using namespace host;
using test::TestWindow;
using test::Win32Backends;

// A store pixel of a colour.
constexpr uint32_t stored(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

uint32_t storeAt(HWND window, int32_t x, int32_t y) {
    const WindowStore s = copyWindowStore(window);
    return s.pixels.at(static_cast<std::size_t>(y) * s.width + x) & 0xFFFFFF;
}

// Keeps the OS version a test changes.
class ScopedOsVersion {
public:
    ScopedOsVersion()
        : saved_(osVersion) {}
    ~ScopedOsVersion() { osVersion = saved_; }

private:
    OsVersion saved_;
};

TEST_F(Win32Backends, AType3WindowCannotBeSized) {
    TestWindow* w = window();
    w->setWindowType(3);
    w->setVisibleState(true);
    const HWND h = w->handle();
    const Rect b = w->bounds();
    // The left border (the frame is 8 wide) and the caption.
    const LPARAM border = MAKELPARAM(b.left + 3, b.top + 200);
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, border), HTCLIENT);
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(b.left + 100, b.top + 12)), HTCAPTION);
    // A press on the border is a press in the client area.
    test::nullDriver().queueInput({h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 150), 0, {0, 0}});
    pump();
    EXPECT_EQ(w->pointer.size(), 1u);
    // Keyboard sizing does not reach the default procedure; other commands do.
    api.calls.clear();
    SendMessageW(h, WM_SYSCOMMAND, SC_SIZE | WMSZ_LEFT, 0);
    EXPECT_TRUE(api.calls.empty());
    SendMessageW(h, WM_SYSCOMMAND, SC_MOVE, 0);
    EXPECT_EQ(api.calls, (std::vector<std::string>{"default syscommand " + std::to_string(SC_MOVE)}));
    // A normal window's border sizes it.
    TestWindow* normal = window();
    normal->setVisibleState(true);
    EXPECT_EQ(SendMessageW(normal->handle(), WM_NCHITTEST, 0, MAKELPARAM(normal->bounds().left + 3, b.top + 200)),
              HTLEFT);
}

TEST_F(Win32Backends, AfterTheFirstPaintTheBackgroundIsNotErased) {
    setAccentColor(makeRgbTriple(200, 100, 50));
    TestWindow* w = window();
    w->setVisibleState(true);
    const HWND h = w->handle();
    EXPECT_FALSE(w->win32()->paintedOnce());
    pump();
    EXPECT_TRUE(w->win32()->paintedOnce());
    // The first paint erased the client area with the window colour.
    EXPECT_EQ(storeAt(h, 8, 31), stored(200, 100, 50));
    const HDC dc = GetDC(h);
    SetPixel(dc, 0, 0, RGB(1, 2, 3));
    ReleaseDC(h, dc);
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    EXPECT_EQ(storeAt(h, 8, 31), stored(1, 2, 3));
    EXPECT_FALSE(GetUpdateRect(h, nullptr, FALSE));
}

TEST_F(Win32Backends, StylesSetFromOutsideGetTheComputedBitsBack) {
    TestWindow* w = window();
    w->setVisibleState(true);
    const HWND h = w->handle();
    // Type 1, options 7, visible.
    constexpr LONG_PTR computed = 0x16CF0000, computedEx = 0x10100;
    SetWindowLongPtrW(h, GWL_STYLE, WS_POPUP | WS_DISABLED);
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE), computed | WS_DISABLED);
    SetWindowLongPtrW(h, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE), computedEx | WS_EX_LAYERED | WS_EX_TRANSPARENT);
    // The backend's own rewrite stands: the system menu alone.
    w->events.clear();
    w->setOptions(optionSystemMenu);
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE), 0x16CC0000);
    EXPECT_EQ(w->options(), optionSystemMenu);
    // Told once by the event and once more after the rewrite.
    EXPECT_EQ(std::count(w->events.begin(), w->events.end(), windowOptionsChanged), 2);
    w->setWindowType(5);
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE), 0x10C80000);
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE) & 0xFFFF, 0x0100);
}

TEST_F(Win32Backends, TheFrameLineLiesRightAboveTheClientArea) {
    ScopedOsVersion version;
    struct Case {
        RgbTriple accent;
        uint32_t build;
        uint32_t line;
        bool dark;
    };
    const Case cases[] = {
        {makeRgbTriple(220, 200, 180), 19041, stored(220, 200, 180), false},
        // Dark (the average below 128): the dark title bar and its line where the system has one;
        // else the frame colour, the default one for a colour too dark to show.
        {makeRgbTriple(10, 10, 10), 19041, stored(19, 19, 19), true},
        {makeRgbTriple(10, 10, 10), 17000, stored(240, 240, 240), false},
        {makeRgbTriple(40, 60, 100), 17000, stored(40, 60, 100), false},
    };
    for (const Case& c : cases) {
        setAccentColor(c.accent);
        osVersion.build = c.build;
        TestWindow* w = window();
        w->setVisibleState(true);
        const HWND h = w->handle();
        EXPECT_EQ(w->win32()->darkFrame(), c.dark) << c.build;
        // The frame is 8 wide with a caption of 23: the line is row 30, from column 8 on.
        const int32_t width = w->width();
        EXPECT_EQ(storeAt(h, 8, 30), c.line) << c.build;
        EXPECT_EQ(storeAt(h, width - 1, 30), c.line);
        EXPECT_NE(storeAt(h, 7, 30), c.line);
        EXPECT_NE(storeAt(h, 8, 29), c.line);
        const std::vector<uint8_t> attribute = windowAttribute(h, 20);
        EXPECT_EQ(attribute, (c.dark ? std::vector<uint8_t>{1, 0, 0, 0} : std::vector<uint8_t>{}));
        windows.pop_back();
    }
}

TEST_F(Win32Backends, TheEarlierBuildsUseTheirOwnDarkModeAttribute) {
    ScopedOsVersion version;
    setAccentColor(makeRgbTriple(0, 0, 0));
    osVersion.build = 18362;
    TestWindow* w = window();
    w->setVisibleState(true);
    EXPECT_EQ(windowAttribute(w->handle(), 19), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(Win32Backends, LayeredImagesArePremultipliedByTheOpacity) {
    TestWindow* w = window();
    w->setWindowType(0);
    Ref<DibImage> image = createDibImage(3, 1, 32);
    // Straight alpha: opaque, half and clear, all of (200, 100, 50).
    uint32_t* row = image->row32(0);
    row[0] = 0xFFC86432;
    row[1] = 0x80C86432;
    row[2] = 0x00C86432;
    struct Case {
        int32_t opacity;
        std::vector<uint32_t> store;
    };
    // e = alpha x opacity / 256; below 255 each channel becomes e x channel / 256.
    const Case cases[] = {
        {256, {0xFFC86432, 0x80643219, 0}},
        {128, {0x7F633118, 0x4032190C, 0}},
        {0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(w->forwardBackendRequest(image.get(), c.opacity, false));
        const HWND h = w->handle();
        EXPECT_EQ(copyWindowStore(h).pixels, c.store) << c.opacity;
        // Clicks pass through; the backend's own bits stay.
        EXPECT_EQ(GetWindowLongPtrW(h, GWL_EXSTYLE), WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_CONTROLPARENT);
        RECT r;
        GetWindowRect(h, &r);
        EXPECT_EQ(r.right - r.left, 3);
    }
}

TEST_F(Win32Backends, AResizeByTheUserIsConstrainedByTheWindow) {
    TestWindow* w = window();
    w->constrain = [](Rect& r) { r.right = std::min(r.right, r.left + 500); };
    w->setVisibleState(true);
    const Rect b = w->bounds();
    test::nullDriver().queueSizing(w->handle(), WMSZ_RIGHT, {b.left, b.top, b.left + 900, b.bottom});
    pump();
    EXPECT_EQ(test::rectText(w->bounds()), test::rectText(Rect{b.left, b.top, b.left + 500, b.bottom}));
}

} // namespace
} // namespace zt
