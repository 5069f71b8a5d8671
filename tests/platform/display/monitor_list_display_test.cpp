// The monitor list over the SDL driver: the X server's screen, as this program's Xvfb was started
// with it (a size and DPI apart from the null driver's), reaches the program's questions.
#include <gtest/gtest.h>

#include "platform/display/monitor_list.h"

// Last: Xlib's macros would rename words of the headers above.
#include <SDL.h>
#include <X11/Xlib.h>

namespace zt {
namespace {

class MonitorListOnTheServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A list made before the driver started would hold the null driver's monitor.
        stopMonitorsModule();
        startMonitorsModule();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        screen_ = DefaultScreen(display_);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        stopMonitorsModule();
        startMonitorsModule();
    }
    Display* display_ = nullptr;
    int screen_ = 0;
};

TEST_F(MonitorListOnTheServer, TheScreenSizeDepthAndDpiAreTheServers) {
    const int width = DisplayWidth(display_, screen_), height = DisplayHeight(display_, screen_);
    const int dpi = int(width * 25.4 / DisplayWidthMM(display_, screen_) + 0.5);
    MonitorList* list = monitorList();
    ASSERT_EQ(list->count(), 1);
    const Monitor* monitor = list->item(0);
    const Rect bounds = monitor->rect();
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.top, 0);
    EXPECT_EQ(bounds.right, width);
    EXPECT_EQ(bounds.bottom, height);
    EXPECT_TRUE(monitor->isPrimary());
    // The window manager's work area lies inside the screen.
    const Rect work = monitor->workArea();
    EXPECT_GE(work.left, 0);
    EXPECT_GE(work.top, 0);
    EXPECT_LE(work.right, width);
    EXPECT_LE(work.bottom, height);
    EXPECT_GT(work.right - work.left, 0);
    const Rect primaryWork = list->primaryWorkArea();
    EXPECT_EQ(primaryWork.right, work.right);
    EXPECT_EQ(primaryWork.bottom, work.bottom);
    EXPECT_EQ(list->screenSize().width, width);
    EXPECT_EQ(list->screenSize().height, height);
    const Rect all = list->virtualScreenRect();
    EXPECT_EQ(all.right - all.left, width);
    EXPECT_EQ(list->screenDpi().x, dpi);
    EXPECT_EQ(list->screenDpi().y, dpi);
    EXPECT_EQ(list->colorDepth(), DefaultDepth(display_, screen_) == 24 ? 32 : DefaultDepth(display_, screen_));
    // Xvfb's mode tells no refresh rate: 0, which callers clamp.
    EXPECT_GE(list->refreshRate(), 0);
}

TEST_F(MonitorListOnTheServer, KeepingTheDisplayOnHoldsOffTheScreenSaver) {
    MonitorList* list = monitorList();
    list->setKeepDisplayOn(true);
    EXPECT_TRUE(list->keepDisplayOn());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    list->setKeepDisplayOn(false);
    EXPECT_FALSE(list->keepDisplayOn());
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

} // namespace
} // namespace zt
