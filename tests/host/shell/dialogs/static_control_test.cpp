/*
 * Creates a label of the system static class inside a test window and judges its painting by
 * counting changed pixels in the parent's store. Text is set, painted and cleared in turn, so the
 * count must go from zero to some and back to zero.
 */
#include "host/shell/dialogs/static_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/gdi/fonts.h"
#include "host/gdi/gdi.h"
#include "host/shell/dialogs/dialog_constants.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/window_stores.h"
#include "tests/host/shell/dialogs/dialog_test_support.h"
#include "tests/support/test_fonts.h"

namespace host {
namespace {

// The pixels of the label's place (20, 10)-(60, 30) in its parent's store that are not the
// button face.
int32_t inkedPixels(HWND parent) {
    const WindowStore store = copyWindowStore(parent);
    const DWORD face = GetSysColor(COLOR_BTNFACE);
    // GetSysColor gives blue in the high byte and red in the low one, while the store is compared
    // as red, green, blue; the two outer bytes are swapped, so 0x123456 becomes 0x563412.
    const uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
    int32_t inked = 0;
    for (int32_t y = 10; y < 30; ++y)
        for (int32_t x = 20; x < 60; ++x) inked += (store.pixels[y * store.width + x] & 0xFFFFFF) != faceRgb;
    return inked;
}

TEST(StaticControl, ASystemClassThatPaintsItsTextInItsFont) {
    test::ScriptedBackendScope scope;
    WNDCLASSW info{};
    ASSERT_TRUE(GetClassInfoW(0, dialogClassNames.staticControl, &info));
    EXPECT_EQ(info.lpfnWndProc, staticControlProc);
    ASSERT_TRUE(GetClassInfoW(0, u"STATIC", &info));

    test::TestWindow parent;
    const HWND label =
        CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 20, 10, 40, 20, parent.handle, 0, 0, nullptr);
    ASSERT_NE(label, 0u);
    LOGFONTW font{};
    // A negative height asks for the character height, without the internal leading.
    font.lfHeight = -14;
    std::copy_n(zt::test::sansFace, std::char_traits<char16_t>::length(zt::test::sansFace), font.lfFaceName);
    const HFONT handle = CreateFontIndirectW(&font);
    SendMessageW(label, WM_SETFONT, static_cast<WPARAM>(handle), TRUE);
    EXPECT_EQ(SendMessageW(label, WM_GETFONT, 0, 0), static_cast<LRESULT>(handle));

    UpdateWindow(label);
    EXPECT_EQ(inkedPixels(parent.handle), 0);
    SetWindowTextW(label, u"Wide");
    UpdateWindow(label);
    EXPECT_GT(inkedPixels(parent.handle), 10);
    SetWindowTextW(label, u"");
    UpdateWindow(label);
    // Clearing the text must also erase the old glyphs, not just draw nothing.
    EXPECT_EQ(inkedPixels(parent.handle), 0);
    DestroyWindow(label);
    DeleteObject(handle);
}

} // namespace
} // namespace host
