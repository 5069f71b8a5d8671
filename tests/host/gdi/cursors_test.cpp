/*
 * Exercises cursor creation, selection, sharing, loading and destruction through the Win32 calls,
 * and judges most results by what the null driver was told to show. Bitmaps come from DIB sections
 * whose bytes are set by hand; they pass through CreateIconIndirect and SetCursor and come back as
 * ARGB pixels with a hot spot. Files and embedded resources pass through an installed reader, here
 * a recorder that answers one fixed pixel. The current cursor and the installed reader outlive a
 * single test, so the fixture resets both.
 */
#include "host/gdi/cursors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/kernel/errors.h"
#include "host/kernel/resources.h"
#include "host/winsys/libraries.h"
#include "tests/host/gdi/dib_sections.h"
#include "tests/support/null_driver.h"
#include "tests/support/temp_folder.h"

namespace host {
namespace {

using test::Section;
using zt::test::nullDriver;

// In the 1-bit sections a clear bit is black and a set bit is white, which gives the mask bits
// below their meaning.
const std::vector<RGBQUAD> blackAndWhite{{0, 0, 0, 0}, {255, 255, 255, 0}};

// What the driver was last told to show.
CursorShape shown() {
    // If the driver holds no shape, a default one is returned, so callers can compare fields
    // without checking first.
    return nullDriver().cursorShape().value_or(CursorShape{});
}

// The cursor made from the bitmaps, as the driver gets it.
CursorShape shapeOf(HCURSOR cursor) {
    // The shape is read while the cursor is still current. Going back to none afterwards matters
    // too: setting a cursor that is already current tells the driver nothing.
    SetCursor(cursor);
    CursorShape shape = shown();
    SetCursor(0);
    return shape;
}

class Cursors : public ::testing::Test {
protected:
    void TearDown() override {
        SetCursor(0);
        // Tests install readers that live on their own stack, so the pointer must not stay behind
        // for the next test.
        setIconFileReader(nullptr);
    }
};

TEST_F(Cursors, CreatedFromBitmaps) {
    struct Case {
        const char* what;
        std::vector<uint32_t> pixels;
        POINT hotSpot;
    };
    // 32 bits with alpha: the alpha counts and the mask does not.
    Section alpha(2, -1, 32);
    // Bytes run blue, green, red, alpha: these two make pixel 0 0x80FF0000, and pixel 1 stays 0.
    alpha.bits[2] = 0xFF; // red
    alpha.bits[3] = 0x80; // half transparent
    const ICONINFO alphaInfo{FALSE, 1, 0, alpha.bitmap, alpha.bitmap};
    // Colour and mask: a white mask pixel is transparent.
    Section colour(2, -1, 24);
    // At three bytes a pixel, byte 0 is pixel 0's blue and byte 4 is pixel 1's green. The mask
    // hides pixel 1, so its green must not show up in the expected pixels.
    colour.bits[0] = 0xFF; // blue
    colour.bits[4] = 0xFF; // green
    Section mask(2, -1, 1, blackAndWhite);
    // The highest bit is the leftmost pixel, so 0x40 (binary 01000000) sets pixel 1.
    mask.bits[0] = 0x40; // pixel 1 set
    const ICONINFO maskedInfo{FALSE, 0, 0, mask.bitmap, colour.bitmap};
    // Monochrome: AND above XOR. AND clear, XOR set is white; both set inverts, shown black.
    Section mono(2, -2, 1, blackAndWhite);
    mono.bits[0] = 0x40; // AND: pixel 1
    // Rows are padded to four bytes, so the XOR half starts at byte 4. The bitmap is two rows high
    // but the cursor is one: pixel 0 has AND 0, XOR 1, pixel 1 has both set.
    mono.bits[4] = 0xC0; // XOR: both pixels
    const ICONINFO monoInfo{FALSE, 0, 0, mono.bitmap, 0};
    // An icon's hot spot is its centre.
    Section icon(4, -2, 32);
    icon.bits[3] = 0xFF;
    // The hot spot given here is (0, 0), yet (2, 1) is expected: half of 4 x 2.
    const ICONINFO iconInfo{TRUE, 0, 0, icon.bitmap, icon.bitmap};

    const struct {
        const ICONINFO* info;
        Case expected;
    } cases[] = {
        {&alphaInfo, {"alpha", {0x80FF0000, 0}, {1, 0}}},
        {&maskedInfo, {"masked", {0xFF0000FF, 0}, {0, 0}}},
        {&monoInfo, {"monochrome", {0xFFFFFFFF, 0xFF000000}, {0, 0}}},
        {&iconInfo, {"icon", {0xFF000000, 0, 0, 0, 0, 0, 0, 0}, {2, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.what);
        HICON cursor = CreateIconIndirect(c.info);
        ASSERT_TRUE(cursor);
        const CursorShape shape = shapeOf(cursor);
        EXPECT_EQ(shape.standardId, 0u);
        EXPECT_EQ(shape.pixels, c.expected.pixels);
        EXPECT_EQ(shape.hotSpot, c.expected.hotSpot);
        EXPECT_TRUE(DestroyIcon(cursor));
    }

    EXPECT_EQ(CreateIconIndirect(nullptr), 0u);
    // A colour bitmap alone is not enough; the mask handle is required.
    const ICONINFO noMask{FALSE, 0, 0, 0, colour.bitmap};
    EXPECT_EQ(CreateIconIndirect(&noMask), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Cursors, DestroyedCursorsAreGone) {
    Section pixels(1, 1, 32);
    const ICONINFO info{FALSE, 0, 0, pixels.bitmap, pixels.bitmap};
    HCURSOR cursor = CreateIconIndirect(&info);
    // Clears the log so that the last check sees the calls of this whole sequence.
    nullDriver().clearCalls();
    EXPECT_EQ(SetCursor(cursor), 0u);
    EXPECT_EQ(GetCursor(), cursor);
    EXPECT_EQ(SetCursor(cursor), cursor) << "the same cursor again tells the driver nothing";
    // Destroying the current cursor also leaves no cursor current.
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(GetCursor(), 0u);
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_EQ(SetCursor(cursor), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    // One entry for the whole sequence: repeating the cursor, destroying it and setting the stale
    // handle add none.
    EXPECT_EQ(nullDriver().calls(), std::vector<std::string>{"cursor 1 x 1"});
}

TEST_F(Cursors, StandardCursorsAreSharedWhenAskedTo) {
    const char16_t* arrow = MAKEINTRESOURCEW(IDC_ARROW);
    HCURSOR shared = LoadImageW(0, arrow, IMAGE_CURSOR, 0, 0, LR_SHARED);
    ASSERT_TRUE(shared);
    EXPECT_EQ(LoadImageW(0, arrow, IMAGE_CURSOR, 0, 0, LR_SHARED), shared);
    EXPECT_EQ(LoadCursorW(0, arrow), shared);
    HCURSOR own = LoadImageW(0, arrow, IMAGE_CURSOR, 0, 0, 0);
    EXPECT_NE(own, shared);
    EXPECT_TRUE(DestroyCursor(own));
    // A shared cursor outlives every destroy.
    EXPECT_TRUE(DestroyCursor(shared));
    nullDriver().clearCalls();
    SetCursor(shared);
    // A standard cursor reaches the driver by its number, 32512 for IDC_ARROW, even after the
    // DestroyCursor above.
    EXPECT_EQ(nullDriver().calls(), std::vector<std::string>{"cursor standard 32512"});
    EXPECT_EQ(shown().width, 32);

    EXPECT_EQ(LoadImageW(0, MAKEINTRESOURCEW(1234), IMAGE_CURSOR, 0, 0, LR_SHARED), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadImageW(0, arrow, IMAGE_BITMAP, 0, 0, LR_SHARED), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Stands in for the program's reader: records what it was given and answers one pixel.
struct RecordingReader : IconFileReader {
    std::string bytes;
    int32_t width = 0;
    int32_t height = 0;
    bool accept = true;
    bool decode(const uint8_t* data, std::size_t size, int32_t w, int32_t h, CursorShape& image) override {
        // The bytes are copied because the tests look at them after the load has returned.
        bytes.assign(reinterpret_cast<const char*>(data), size);
        width = w;
        height = h;
        // Refusal comes after recording and leaves the image untouched.
        if (!accept) return false;
        image.width = image.height = 1;
        image.hotSpot = {0, 0};
        image.pixels = {0xFF123456};
        return true;
    }
};

TEST_F(Cursors, FilesGoThroughTheInstalledReader) {
    zt::test::TempFolder folder;
    const std::string path = folder.file("pointer.cur");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::binary) << "cursor file";
    const std::u16string name(path.begin(), path.end());

    EXPECT_EQ(LoadImageW(0, name.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE), 0u) << "no reader, no cursor";
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    RecordingReader reader;
    setIconFileReader(&reader);
    HCURSOR cursor = LoadImageW(0, name.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(reader.bytes, "cursor file");
    // The request gave 0 x 0; the reader is asked for 32.
    EXPECT_EQ(reader.width, 32);
    EXPECT_EQ(shapeOf(cursor).pixels, std::vector<uint32_t>{0xFF123456});
    EXPECT_TRUE(DestroyCursor(cursor));

    HICON icon = LoadImageW(0, name.c_str(), IMAGE_ICON, 48, 24, LR_LOADFROMFILE | LR_SHARED);
    EXPECT_EQ(reader.height, 24);
    // Same name, kind and size with LR_SHARED give the same handle again.
    EXPECT_EQ(LoadImageW(0, name.c_str(), IMAGE_ICON, 48, 24, LR_LOADFROMFILE | LR_SHARED), icon);

    reader.accept = false;
    EXPECT_EQ(LoadImageW(0, name.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // The reader still refuses here, yet the error is the missing file's: the file is looked for
    // before its content is judged.
    const std::u16string missing = name + u".gone";
    EXPECT_EQ(LoadImageW(0, missing.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Cursors, EmbeddedCursorsLoadFromTheProgramsResources) {
    RecordingReader reader;
    setIconFileReader(&reader);
    HCURSOR cursor = LoadCursorW(GetModuleHandleW(nullptr), u"TEST-CURSOR");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(reader.bytes, "embedded cursor bytes");
    // The first load named the module's handle and this one passes 0; both reach the same
    // resource.
    EXPECT_EQ(LoadCursorW(0, u"test-cursor"), cursor) << "shared, found by name without case";
    EXPECT_EQ(LoadCursorW(0, u"no-such-cursor"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

} // namespace
} // namespace host
