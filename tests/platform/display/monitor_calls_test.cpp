/*
 * Tests the replacement for EnumDisplayMonitors that takes over when the system's own call cannot
 * be found. The fixture sets up one known screen, hides the system call and restarts the monitors
 * module, so that its startup meets the hidden call. enumerate() then runs the hook with a
 * callback that notes each monitor, and the tests compare the noted rectangles and the return
 * value with and without a device context.
 */
#include "platform/display/monitor_calls.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/gdi/gdi.h"
#include "host/winsys/libraries.h"
#include "platform/display/monitor_list.h"
#include "tests/support/null_driver.h"

namespace zt {
namespace {

using namespace host;

struct Call {
    HMONITOR monitor;
    HDC dc;
    RECT rect;
};

// The vector travels through the data parameter. The rectangle is copied, as its pointer need not
// outlive the callback.
BOOL record(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data) {
    reinterpret_cast<std::vector<Call>*>(data)->push_back({monitor, dc, *rect});
    return TRUE;
}

// Notes the call and then asks to stop, which has to turn the result of the whole enumeration
// false.
BOOL refuse(HMONITOR monitor, HDC dc, RECT* rect, LPARAM data) {
    record(monitor, dc, rect, data);
    return FALSE;
}

// The stand-in enumeration, reached by hiding the system's, over a 1000 x 800 primary screen.
class EmulatedEnumeration : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayInfo primary;
        primary.bounds = {0, 0, 1000, 800};
        test::nullDriver().setDisplays({primary});
        setProcedureHidden(u"user32", "EnumDisplayMonitors", true);
        // Must come after the hiding and the new display list, as the module is to start with both
        // in place.
        restart();
        screen_ = GetDC(0);
        dc_ = CreateCompatibleDC(screen_);
        // A new memory context holds a 1 x 1 bitmap; selecting this one makes its visible area 100
        // x 50.
        bitmap_ = CreateCompatibleBitmap(screen_, 100, 50);
        SelectObject(dc_, bitmap_);
    }
    void TearDown() override {
        // The context goes first: a bitmap cannot be deleted while it is selected into one.
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        ReleaseDC(0, screen_);
        showAllLibraries();
        restart();
    }
    static void restart() {
        stopMonitorsModule();
        startMonitorsModule();
    }
    BOOL enumerate(HDC dc, const RECT* clip, MONITORENUMPROC proc = record) {
        // Starts empty each time, so calls holds only what the latest run reported.
        calls.clear();
        return enumDisplayMonitorsHook(dc, clip, proc, reinterpret_cast<LPARAM>(&calls));
    }

    HDC screen_ = 0;
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    std::vector<Call> calls;

private:
    test::ScopedDisplayFacts saved_;
};

TEST_F(EmulatedEnumeration, WithoutAContext) {
    EXPECT_TRUE(enumerate(0, nullptr));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].monitor, primaryMonitorHandle);
    EXPECT_EQ(calls[0].dc, 0u);
    EXPECT_EQ(calls[0].rect, (RECT{0, 0, 1000, 800}));
    // A clip rectangle only decides whether the screen is met.
    const RECT part{900, 700, 1200, 900};
    EXPECT_TRUE(enumerate(0, &part));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rect, (RECT{0, 0, 1000, 800}));
    // Starts at x = 1000, the screen's right edge, which is exclusive: touching it is no overlap.
    // Finding nothing still counts as success.
    const RECT outside{1000, 0, 1200, 100};
    EXPECT_TRUE(enumerate(0, &outside));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(enumerate(0, nullptr, refuse));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(enumerate(0, nullptr, nullptr));
}

TEST_F(EmulatedEnumeration, WithAMemoryContext) {
    POINT origin;
    ASSERT_TRUE(GetDCOrgEx(dc_, &origin));
    EXPECT_EQ(origin, (POINT{0, 0}));
    EXPECT_TRUE(enumerate(dc_, nullptr));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].dc, dc_);
    EXPECT_EQ(calls[0].rect, (RECT{0, 0, 100, 50})); // the screen cut to the clip box
    // Cut to the bitmap's 100 x 50 area, the right edge drops from 200 to 100 and the rest stays.
    const RECT clip{50, 10, 200, 20};
    EXPECT_TRUE(enumerate(dc_, &clip));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rect, (RECT{50, 10, 100, 20}));
    // Nothing left of a simple clip region: false, and no call.
    const RECT beside{200, 0, 300, 10};
    EXPECT_FALSE(enumerate(dc_, &beside));
    EXPECT_TRUE(calls.empty());
    // Nothing left because the context shows nothing: true, and no call.
    ASSERT_EQ(IntersectClipRect(dc_, 0, 0, 0, 0), NULLREGION);
    EXPECT_TRUE(enumerate(dc_, nullptr));
    EXPECT_TRUE(enumerate(dc_, &clip));
    EXPECT_TRUE(calls.empty());
}

TEST_F(EmulatedEnumeration, AContextWithoutAnOriginFails) {
    // A deleted context gives no origin, so the enumeration must fail before the callback is
    // reached.
    HDC gone = CreateCompatibleDC(0);
    DeleteDC(gone);
    EXPECT_FALSE(enumerate(gone, nullptr));
    EXPECT_TRUE(calls.empty());
}

} // namespace
} // namespace zt
