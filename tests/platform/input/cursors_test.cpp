/*
 * Registers cursors from files, embedded resources and bitmaps, and checks the ids they get and
 * what the null driver is told to show. Custom cursors are numbered from firstCustomCursor in the
 * order they succeed, and an id that stands for no cursor is shown as the arrow. The tests turn an
 * id into a handle with standardCursor, set it and read the shape back from the driver. The table
 * of custom cursors belongs to the module, so the fixture stops and starts it around each test to
 * make the numbering predictable.
 */
#include "platform/input/cursors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "host/gdi/cursors.h"
#include "host/kernel/errors.h"
#include "host/kernel/resources.h"
#include "host/winsys/pointer.h"
#include "imaging/pictures/bitmap.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/platform/input/input_window.h"
#include "tests/support/temp_folder.h"

namespace zt {
namespace {

using namespace host;
using test::nullDriver;

// Pixel (x, y) of the cursor tests/platform/input/fixtures/make_cursor.py makes.
uint32_t fixturePixel(int32_t x, int32_t y) {
    // The corner pixel has alpha 0 and the others are opaque. Green grows with y and blue with x,
    // so every pixel differs and a flipped or shifted picture is noticed: pixel (3, 2) is
    // 0xFF802030.
    return x == 0 && y == 0 ? 0x00800000u : 0xFF800000u | uint32_t(0x10 * y) << 8 | uint32_t(0x10 * x);
}

// Rows from the top down, each from left to right, the order in which the driver's shape holds its
// pixels.
std::vector<uint32_t> fixturePixels() {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) pixels.push_back(fixturePixel(x, y));
    return pixels;
}

Bytes fixtureBytes() {
    // The same embedded resource is used in two ways: its bytes are written out as a cursor file,
    // and "@pointer" loads it by name. Both must therefore give the same pixels.
    const HRSRC resource = FindResourceW(0, u"pointer", MAKEINTRESOURCEW(RT_GROUP_CURSOR));
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(0, resource)));
    return Bytes(data, data + SizeofResource(0, resource));
}

// What the driver shows for an id.
CursorShape shapeOf(int32_t id) {
    // This changes the current cursor and leaves it set. If the driver has no shape to report, an
    // empty one is returned and the comparisons fail instead of the access.
    SetCursor(standardCursor(id));
    return nullDriver().cursorShape().value_or(CursorShape{});
}

// Each test starts with an empty table of custom cursors.
class Cursors : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    void TearDown() override {
        // Takes down the cursor a test left showing before the restart destroys the cursors the
        // module owns.
        SetCursor(0);
        restart();
    }
    // Stopping forgets the names and ids; starting gives an empty table, whose first cursor is
    // firstCustomCursor again.
    static void restart() {
        stopCursorModule();
        startCursorModule();
    }
    // Overwrites a file of the same name, which lets a test repair a broken one under the path it
    // already used. The returned path has one UTF-16 unit for each byte, which is right for ASCII
    // names.
    std::u16string writeFile(const std::string& name, const Bytes& bytes) {
        const std::string path = folder.file(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return std::u16string(path.begin(), path.end());
    }
    test::TempFolder folder;
};

TEST_F(Cursors, FilesAreLoadedOnceAndRememberedByName) {
    const std::u16string path = writeFile("pointer.cur", fixtureBytes());
    const int32_t id = registerCursor(path);
    EXPECT_EQ(id, firstCustomCursor);
    const CursorShape shape = shapeOf(id);
    EXPECT_EQ(shape.width, 4);
    EXPECT_EQ(shape.hotSpot, (POINT{1, 2}));
    EXPECT_EQ(shape.pixels, fixturePixels());
    // The second time the name is known: the file is not read again.
    std::remove(std::string(path.begin(), path.end()).c_str());
    EXPECT_EQ(registerCursor(path), id);
    EXPECT_EQ(cursorByNameHook(path), id);
}

TEST_F(Cursors, FilesThatDoNotLoadGiveZeroEachTime) {
    // Seven bytes are too short for a cursor, so reading fails although the file exists.
    const std::u16string path = writeFile("broken.cur", {0, 0, 2, 0, 1, 0, 4});
    EXPECT_EQ(registerCursor(path), 0);
    EXPECT_EQ(registerCursor(path), 0);
    EXPECT_EQ(registerCursor(path + u".missing"), 0);
    // Nothing was remembered: once the file is good it loads.
    writeFile("broken.cur", fixtureBytes());
    // Getting the first id also shows that the three failures used up no number.
    EXPECT_EQ(registerCursor(path), firstCustomCursor);
}

TEST_F(Cursors, EmbeddedCursorsByAnAtSign) {
    const int32_t id = registerCursor(u"@pointer");
    ASSERT_EQ(id, firstCustomCursor);
    EXPECT_EQ(shapeOf(id).pixels, fixturePixels());
    // A name without a resource gives 0, like a file that does not load.
    EXPECT_EQ(registerCursor(u"@no-such-cursor"), 0);
    // A lone at sign is a file name.
    EXPECT_EQ(registerCursor(u"@"), 0);
}

TEST_F(Cursors, PicturesBecomeOwnedCursorsFrom1000On) {
    Ref<Bitmap> picture = Bitmap::create(2, 1, bgra32Format);
    // One half-transparent and one opaque pixel: both must reach the driver unchanged, alpha
    // included.
    picture->row32(0)[0] = 0x80112233;
    picture->row32(0)[1] = 0xFF445566;
    const int32_t first = cursorFromImage(picture.get(), {1, 0});
    // The same picture is made into a second cursor with the next id, since pictures have no name
    // by which an earlier one could be found.
    const int32_t second = cursorFromImageHook(picture.get(), {0, 0});
    EXPECT_EQ(first, firstCustomCursor);
    EXPECT_EQ(second, firstCustomCursor + 1);
    const CursorShape shape = shapeOf(first);
    EXPECT_EQ(shape.pixels, (std::vector<uint32_t>{0x80112233, 0xFF445566}));
    EXPECT_EQ(shape.hotSpot, (POINT{1, 0}));
    EXPECT_EQ(cursorFromImage(nullptr, {0, 0}), 0);

    // The module's end destroys what it owns and forgets the rest.
    const HCURSOR owned = standardCursor(first);
    SetCursor(0);
    stopCursorModule();
    // Destroying it fails with an invalid handle because the module has already done so.
    EXPECT_FALSE(DestroyCursor(owned));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_EQ(cursorByNameHook(u"@pointer"), 0) << "the hooks answer 0 without the module";
    EXPECT_EQ(cursorFromImageHook(picture.get(), {0, 0}), 0);
    startCursorModule();
    // The table is empty again, so the old id falls back to the arrow.
    EXPECT_EQ(standardCursor(first), standardCursor(cursorArrow));
}

TEST_F(Cursors, StandardIds) {
    // A shared load gives the system's own arrow, the same handle on each load, so handles can be
    // compared below. It must not be destroyed.
    const HCURSOR arrow = LoadImageW(0, MAKEINTRESOURCEW(IDC_ARROW), IMAGE_CURSOR, 0, 0, LR_SHARED);
    // The last two rows, 10 and -2, are neither standard nor custom ids and give the arrow.
    const struct {
        int32_t id;
        uintptr_t standard;
    } cases[] = {
        {cursorArrow, IDC_ARROW},
        {cursorSizeWE, IDC_SIZEWE},
        {cursorSizeNS, IDC_SIZENS},
        {cursorIBeam, IDC_IBEAM},
        {cursorHand, IDC_HAND},
        {cursorCross, IDC_CROSS},
        {cursorSizeNESW, IDC_SIZENESW},
        {cursorSizeNWSE, IDC_SIZENWSE},
        {cursorSizeAll, IDC_SIZEALL},
        {cursorWait, IDC_WAIT},
        {10, IDC_ARROW},
        {-2, IDC_ARROW},
    };
    for (const auto& c : cases) EXPECT_EQ(shapeOf(c.id).standardId, c.standard) << c.id;
    // No cursor is the null handle and not the arrow, so hiding the pointer differs from an
    // unknown id.
    EXPECT_EQ(standardCursor(cursorNone), 0u);
    // Past the table of custom cursors is the arrow.
    const int32_t custom = registerCursor(u"@pointer");
    EXPECT_NE(standardCursor(custom), arrow);
    EXPECT_EQ(standardCursor(custom + 1), arrow);
}

TEST_F(Cursors, ApplyingAnswersWhetherACursorWasShown) {
    SetCursor(0);
    // Drops the call logged for the line above, so that the list at the end starts with the first
    // applyCursor.
    nullDriver().clearCalls();
    // The answer tells of the cursor before the call, which is why the arrow gives false here and
    // true when repeated. Asking for none when none is shown is the exception and gives true.
    EXPECT_FALSE(applyCursor(cursorArrow)) << "shown, but no cursor was before";
    EXPECT_TRUE(applyCursor(cursorArrow)) << "already shown";
    EXPECT_TRUE(applyCursor(cursorIBeam));
    EXPECT_TRUE(applyCursor(cursorNone));
    EXPECT_EQ(GetCursor(), 0u);
    EXPECT_TRUE(applyCursor(cursorNone)) << "none is already shown";
    EXPECT_FALSE(applyCursor(cursorHand));
    // Six requests lead to four driver calls: the repeated arrow and the repeated none change
    // nothing and are not passed on.
    EXPECT_EQ(nullDriver().calls(), (std::vector<std::string>{"cursor standard 32512", "cursor standard 32513",
                                                              "cursor none", "cursor standard 32649"}));
}

TEST_F(Cursors, RefreshingAsksTheWindowUnderThePointer) {
    test::ScopedDisplayFacts facts;
    test::InputWindow window({100, 50, 300, 150});
    // The log is shared by the tests of the program and may also hold messages from creating the
    // window, so it is emptied after that.
    test::setCursorLog.clear();
    // The point (150, 60) is inside the window, which spans 100 to 300 across and 50 to 150 down;
    // (10, 10) further on is outside.
    nullDriver().setCursorPos({150, 60});
    refreshCursor();
    ASSERT_EQ(test::setCursorLog.size(), 1u);
    EXPECT_EQ(test::setCursorLog[0].wParam, window.handle);
    // The low word is the hit-test code. Equality with HTCLIENT also means that the high word, the
    // mouse message, is 0.
    EXPECT_EQ(test::setCursorLog[0].lParam, HTCLIENT);
    nullDriver().setCursorPos({10, 10});
    refreshCursor();
    EXPECT_EQ(test::setCursorLog.size(), 1u) << "no window of this thread under the pointer";
}

} // namespace
} // namespace zt
