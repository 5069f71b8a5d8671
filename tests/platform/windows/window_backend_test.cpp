/*
 * Checks what WindowBackend does by itself when a subclass overrides nothing. Each test hands
 * NativeWindow a setup function that creates a PlainBackend during construction, then drives the
 * window and reads the result from the window or its backend. The accent colour lives outside the
 * windows, so the fixture resets it around every test.
 */
#include "platform/windows/window_backend.h"

#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "foundation/core/ref.h"
#include "gui/services/accent_color.h"
#include "platform/platform_texts.h"
#include "platform/windows/native_window.h"

namespace zt {
namespace {

// A backend with every base behaviour: one without a native window.
class PlainBackend : public WindowBackend {
public:
    explicit PlainBackend(NativeWindow* owner)
        : WindowBackend(owner) {}
    // Has the form the NativeWindow constructor takes: it receives the window under construction
    // and attaches the backend to it.
    static void setup(NativeWindow* window) { WindowBackend::create<PlainBackend>(window); }
};

// Clears the accent colour on both sides, so a test neither sees a colour set earlier nor leaves
// its own behind.
class WindowBackends : public ::testing::Test {
protected:
    void SetUp() override { clearAccentColor(); }
    void TearDown() override { clearAccentColor(); }
};

TEST_F(WindowBackends, TheBaseTakesNoChangeSoTheWindowRecordsThemAll) {
    auto window = Ref<NativeWindow>::adopt(new NativeWindow(PlainBackend::setup));
    EXPECT_TRUE(window->bounds().isEmpty());
    window->setBoundsFromBackend({0, 0, 80, 40});
    window->setTitle(u"Plain");
    window->setVisibleState(true);
    EXPECT_EQ(window->width(), 80);
    EXPECT_EQ(window->title(), u"Plain");
    EXPECT_TRUE(window->visible());
    EXPECT_FALSE(window->backend()->hasWindow());
    EXPECT_EQ(window->backend()->windowHandle(), 0u);
    EXPECT_FALSE(window->hasCapture());
}

TEST_F(WindowBackends, PointsAndTheClientAreaComeFromTheWindow) {
    auto window = Ref<NativeWindow>::adopt(new NativeWindow(PlainBackend::setup));
    window->setBoundsFromBackend({100, 50, 180, 90});
    WindowBackend* backend = window->backend();
    // The window stands at (100, 50), yet points come back unchanged: the base adds no offset. The
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(window->clientToScreen({3, 4}), (PixelPoint{3, 4}));
    EXPECT_EQ(window->screenToClient({3, 4}), (PixelPoint{3, 4}));
    Rect client;
    window->clientRect(client);
    // The client area starts at zero and has the size of the bounds: 180 - 100 = 80 and 90 - 50 =
    // 40.
    EXPECT_EQ(client.right, 80);
    EXPECT_EQ(client.bottom, 40);
    struct Case {
        PixelPoint point;
        bool inside;
    };
    // Right and bottom edges are exclusive: (79, 39) is the last point inside, while x = 80 or y =
    // 40 is already out.
    for (const Case& c :
         {Case{{0, 0}, true}, Case{{79, 39}, true}, Case{{80, 0}, false}, Case{{0, 40}, false}, Case{{-1, 5}, false}}) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(backend->isPointInClient(c.point), c.inside);
    }
}

TEST_F(WindowBackends, ActivityFollowsTheWindow) {
    auto window = Ref<NativeWindow>::adopt(new NativeWindow(PlainBackend::setup));
    EXPECT_FALSE(window->isActive());
    WindowEvent activated;
    activated.kind = windowActivated;
    dispatchWindowEvents(window.get(), &activated, 1);
    EXPECT_TRUE(window->isActive());
}

TEST_F(WindowBackends, TheFrameColourIsTheAccentColourOnceSet) {
    auto plain = Ref<NativeWindow>::adopt(new NativeWindow(PlainBackend::setup));
    // This window has to be made before the accent colour is set, as the check further down relies
    // on its having taken the default.
    EXPECT_EQ(plain->frameColour(), defaultFrameColour);
    setAccentColor(makeRgbTriple(10, 20, 30));
    EXPECT_EQ(plain->backend()->frameColour(), makeColor(10, 20, 30, 255));
    // The window keeps what its backend said at creation.
    EXPECT_EQ(plain->frameColour(), defaultFrameColour);
    auto accented = Ref<NativeWindow>::adopt(new NativeWindow(PlainBackend::setup));
    EXPECT_EQ(accented->frameColour(), makeColor(10, 20, 30, 255));
}

TEST_F(WindowBackends, ShowingWithoutActivationShowsTheNormalWay) {
    auto window = Ref<NativeWindow>::adopt(new NativeWindow(PlainBackend::setup));
    window->showWithoutActivation(nullptr);
    EXPECT_TRUE(window->visible());
    EXPECT_TRUE(window->noActivate());
}

TEST_F(WindowBackends, EveryBackendHasOneOwner) {
    EXPECT_THROW(WindowBackend::create<PlainBackend>(nullptr), AssertionFailure);
    auto twice = [](NativeWindow* window) {
        WindowBackend::create<PlainBackend>(window);
        WindowBackend::create<PlainBackend>(window);
    };
    // The setup function runs inside the constructor, so the assertion for the second backend
    // comes out of the new expression and no window is left to release.
    EXPECT_THROW((void)new NativeWindow(twice), AssertionFailure);
}

} // namespace
} // namespace zt
