/*
 * Checks the image preview and its label by reading back the pixels that the windows painted. The
 * fixture writes a tiny red bitmap and a text file, and creates the preview inside a small owner
 * window. A test loads a file, forces a paint through painted(), and compares the owner's pixel
 * store with the place where the picture should land. The rendered section appears with a paint
 * and is dropped by a resize or a failed load, so the order of load, paint and check matters.
 */
#include "platform/dialogs/image_preview_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "host/winsys/messages.h"
#include "host/winsys/painting.h"
#include "host/winsys/pointer.h"
#include "host/winsys/system_metrics.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "tests/platform/dialogs/dialog_fixture.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using namespace host;

// A 4 x 2 BMP of 24 bits, every pixel pure red.
std::vector<uint8_t> redBmp() {
    std::vector<uint8_t> bytes = {
        'B', 'M', 78, 0, 0,  0, 0, 0, 0, 0, 54, 0, 0, 0,       // file header: size 78, pixels at 54
        40,  0,   0,  0,                                       // info header size
        4,   0,   0,  0, 2,  0, 0, 0,                          // width 4, height 2 (bottom-up)
        1,   0,   24, 0,                                       // one plane, 24 bits
        0,   0,   0,  0, 24, 0, 0, 0,                          // no compression, 24 bytes of pixels
        0,   0,   0,  0, 0,  0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, // resolution, colour counts
    };
    // Eight pixels of 3 bytes give the 24 bytes the header states. A row of 4 pixels takes 12
    // bytes, already a multiple of four, so the rows need no padding.
    for (int i = 0; i < 8; ++i) bytes.insert(bytes.end(), {0x00, 0x00, 0xFF}); // blue, green, red
    return bytes;
}

// Drops the top byte, which is no part of the colour and would upset the comparisons.
uint32_t rgb(uint32_t storePixel) {
    return storePixel & 0xFFFFFF;
}

// The button face as the store holds it (0xRRGGBB).
uint32_t buttonFace() {
    const DWORD c = GetSysColor(COLOR_BTNFACE);
    // GetSysColor returns red in the lowest byte and blue in the third, so these two change
    // places; green stays where it is.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class ImagePreview : public ::testing::Test {
protected:
    void SetUp() override {
        parent = test::makeOwnerWindow(60, 40);
        std::ofstream(folder.file("red.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(redBmp().data()), 78);
        std::ofstream(folder.file("notes.txt")) << "not a picture";
        preview->create(parent);
        // Left, top, right, bottom in the owner's client area: 20 wide and 16 high.
        preview->setBounds({10, 10, 30, 26});
        preview->show(1);
    }
    void TearDown() override {
        // Lets go of the preview before its parent window is destroyed.
        preview = nullptr;
        DestroyWindow(parent);
    }
    WindowStore painted() {
        // Delivers a pending paint at once, so the copy taken next already holds the result. The
        // copy is the owner's, which is why the tests use owner coordinates.
        UpdateWindow(preview->handle());
        return copyWindowStore(parent);
    }
    uint32_t at(const WindowStore& store, int32_t x, int32_t y) { return rgb(store.pixels[y * store.width + x]); }

    HWND parent = 0;
    test::TempFolder folder;
    Ref<ImagePreviewWindow> preview = makeRef<ImagePreviewWindow>();
};

// Centring leaves (20 - 4) / 2 = 8 columns to the left and (16 - 2) / 2 = 7 rows above, so the
// picture starts at (18, 17). Going through every pixel also checks the four bands around it.
TEST_F(ImagePreview, ASmallPictureIsCentredWithFourBands) {
    ASSERT_TRUE(preview->setFile(test::wide(folder.file("red.bmp"))));
    const WindowStore store = painted();
    ASSERT_NE(preview->rendered(), nullptr);
    EXPECT_EQ(preview->rendered()->width(), 4);
    // The window is 20 x 16 at (10, 10): the picture at (18, 17)-(22, 19).
    for (int32_t y = 10; y < 26; ++y)
        for (int32_t x = 10; x < 30; ++x) {
            const bool inside = x >= 18 && x < 22 && y >= 17 && y < 19;
            EXPECT_EQ(at(store, x, y), inside ? 0xFF0000u : buttonFace()) << x << "," << y;
        }
}

TEST_F(ImagePreview, AResizeDropsTheRenderedSection) {
    ASSERT_TRUE(preview->setFile(test::wide(folder.file("red.bmp"))));
    painted();
    ASSERT_NE(preview->rendered(), nullptr);
    // The new size makes the old section useless. It must be gone at once, and the next paint
    // builds another: (30 - 4) / 2 = 13 and (20 - 2) / 2 = 9 put the picture at (23, 19).
    preview->setBounds({10, 10, 40, 30});
    EXPECT_EQ(preview->rendered(), nullptr);
    const WindowStore store = painted();
    ASSERT_NE(preview->rendered(), nullptr);
    // 30 x 20 now: the picture at (23, 19).
    EXPECT_EQ(at(store, 23, 19), 0xFF0000u);
    EXPECT_EQ(at(store, 22, 19), buttonFace());
}

TEST_F(ImagePreview, AFileThatIsNoPictureGivesAPlainWindow) {
    // Loads and paints a good picture first, so that the failed load has something to clear.
    ASSERT_TRUE(preview->setFile(test::wide(folder.file("red.bmp"))));
    painted();
    EXPECT_FALSE(preview->setFile(test::wide(folder.file("notes.txt"))));
    EXPECT_EQ(preview->picture(), nullptr);
    EXPECT_EQ(preview->rendered(), nullptr);
    const WindowStore store = painted();
    for (int32_t y = 10; y < 26; ++y)
        for (int32_t x = 10; x < 30; ++x) EXPECT_EQ(at(store, x, y), buttonFace()) << x << "," << y;
    EXPECT_FALSE(preview->setFile(test::wide(folder.file("missing.bmp"))));
}

TEST_F(ImagePreview, TheLabelTakesTheStaticClassAndCallsBackOnAClick) {
    Ref<PreviewLabelWindow> label = makeRef<PreviewLabelWindow>();
    int clicks = 0;
    // A plain function pointer with a data pointer, so the lambda captures nothing and reaches the
    // counter through data.
    label->clicked = {[](void* data) { ++*static_cast<int*>(data); }, &clicks};
    label->create(parent);
    EXPECT_EQ(GetWindowLongPtrW(label->handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT);
    RECT client{};
    GetClientRect(label->handle(), &client);
    EXPECT_EQ(client.right, 31);
    EXPECT_EQ(client.bottom, 13);
    label->setTitle(u"4 x 2");
    Char text[16] = {};
    GetWindowTextW(label->handle(), text, 16);
    EXPECT_EQ(String(text), u"4 x 2");
    // A button release without the capture is no click, since the press did not begin on this
    // label.
    SendMessageW(label->handle(), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(clicks, 0);
    SetCapture(label->handle());
    POINT inside{2, 2};
    ClientToScreen(label->handle(), &inside);
    // The message carries position 0 both times; what changes is the capture and the real cursor,
    // which now lies inside the label.
    SetCursorPos(inside.x, inside.y);
    SendMessageW(label->handle(), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(clicks, 1);
    ReleaseCapture();
}

} // namespace
} // namespace zt
