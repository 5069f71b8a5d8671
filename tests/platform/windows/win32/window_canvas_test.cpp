/*
 * Runs windows on the Win32 backend, against the null driver, to check that the canvas painter is
 * attached and that its paints reach the window. A paint fills the canvas's back buffer, a present
 * carries the damaged part into the window's store, and the tests compare the two pixel by pixel
 * or read the present lines the driver recorded. The painter itself comes from a chain of links
 * behind the global windowPainterFactory, which some tests rebuild, so the fixture has to restore
 * that chain after each test.
 */
#include "platform/windows/win32/window_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/winsys/painting.h"
#include "host/winsys/window_stores.h"
#include "host/winsys/windows.h"
#include "platform/windows/rendered_native_window.h"
#include "tests/platform/windows/fake_window_backend.h"
#include "tests/platform/windows/win32/back_buffer_pixels.h"
#include "tests/platform/windows/win32/backend_fixture.h"
#include "tests/support/null_driver.h"

namespace zt {
namespace {

using namespace host;
using test::nullDriver;

// A window on the Win32 backend that paints through whatever painter the chain gave it.
class CanvasWindow : public RenderedNativeWindow {
public:
    explicit CanvasWindow(WindowBackendSetup setup = Win32WindowBackend::setup)
        : RenderedNativeWindow(false, setup) {}
    // Counts calls with or without a callback, so a test can compare the number before and after a
    // step.
    int32_t paints = 0;
    std::function<void(Painter*)> onPaint;
    void paint(Painter* painter) override {
        ++paints;
        if (onPaint) onPaint(painter);
    }
    HWND handle() const { return backend()->windowHandle(); }
};

// A surface of its own kind for the plain painter of the link before the canvas.
class PlainSurface : public DrawingSurface {
public:
    static Ref<DrawingSurface> make() { return Ref<DrawingSurface>::adopt(new PlainSurface); }

protected:
    Ref<RowImage> createBackBuffer(int32_t width, int32_t height) override {
        return createWrappedBitmap(width, height, bgr24Format);
    }
};

int32_t plainLinkCalls = 0;

// Accepts a window of whatever backend and gives it a plain painter. The call count and the
// PlainSurface type then show whether this link was asked and whose surface the window ended up
// with.
bool plainLink(RenderedNativeWindow* window, bool) {
    ++plainLinkCalls;
    window->attachPainter(Painter::create(PlainSurface::make()));
    return true;
}

class WindowCanvases : public test::Win32Backends {
protected:
    // The windows go first, while the chain they were made with is still in place.
    void TearDown() override {
        canvasWindows.clear();
        // The canvas goes back in front of no other link, as the module started it.
        finishWindowCanvasUnit();
        // Cleared before the canvas link is set up again, or a plainLink from chainAfterPlainLink
        // could remain behind the canvas in later tests.
        windowPainterFactory = nullptr;
        initWindowCanvasUnit();
        plainLinkCalls = 0;
        test::Win32Backends::TearDown();
    }
    // The returned pointer is borrowed: canvasWindows holds the reference until TearDown. A later
    // call may grow the vector, but that moves only the references, so earlier pointers stay
    // valid.
    CanvasWindow* canvasWindow(WindowBackendSetup setup = Win32WindowBackend::setup) {
        canvasWindows.push_back(Ref<CanvasWindow>::adopt(new CanvasWindow(setup)));
        return canvasWindows.back().get();
    }
    // The plain link first, then the canvas in front of it.
    static void chainAfterPlainLink() {
        finishWindowCanvasUnit();
        // Must be set between the two calls, because the canvas link asks the one it finds here
        // when it is set up.
        windowPainterFactory = plainLink;
        initWindowCanvasUnit();
    }
    // The store's client part, 0xRRGGBB.
    static std::vector<uint32_t> shownClient(HWND window) {
        const WindowStore store = copyWindowStore(window);
        RECT outer, client;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        // The store covers the whole window with its frame, so client points are shifted by the
        // distance between the two origins. With a frame of 8 and a caption of 23, client (0, 0)
        // is store pixel (8, 31).
        const int32_t dx = origin.x - outer.left, dy = origin.y - outer.top;
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < client.bottom; ++y)
            for (int32_t x = 0; x < client.right; ++x)
                pixels.push_back(store.pixels.at(static_cast<std::size_t>((y + dy) * store.width + x + dx)) & 0xFFFFFF);
        return pixels;
    }
    // The rectangles of the null driver's present lines for the window, in window coordinates.
    static std::vector<std::string> presents(HWND window) {
        std::vector<std::string> lines;
        // The space at the end keeps window 1 from also matching the lines of window 12.
        const std::string prefix = "present " + std::to_string(window) + " ";
        for (const std::string& line : nullDriver().calls())
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        return lines;
    }
    // The client area's place in the window's store.
    static POINT clientOffset(HWND window) {
        RECT outer;
        GetWindowRect(window, &outer);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        return {origin.x - outer.left, origin.y - outer.top};
    }
    // Writes a client rectangle the way a present line does, left, top, right, bottom, moved into
    // the store. With an offset of (8, 31), {8, 8, 22, 22} becomes "16 39 30 53".
    static std::string storeRect(HWND window, const Rect& r) {
        const POINT o = clientOffset(window);
        return std::to_string(r.left + o.x) + " " + std::to_string(r.top + o.y) + " " + std::to_string(r.right + o.x) +
               " " + std::to_string(r.bottom + o.y);
    }

    std::vector<Ref<CanvasWindow>> canvasWindows;
};

// The inner rectangle lies off centre and the colours differ in each channel, so a shifted copy or
// swapped channels would show up in a comparison.
void paintStripes(Painter* painter) {
    const Rect all{0, 0, painter->target()->width(), painter->target()->height()};
    painter->fillRect(all, makeColor(10, 20, 30, 255));
    painter->fillRect({5, 3, 40, 17}, makeColor(200, 100, 50, 255));
}

TEST_F(WindowCanvases, AWindowOfTheBackendGetsACanvasThatShowsItsPaintCycle) {
    CanvasWindow* w = canvasWindow();
    w->onPaint = paintStripes;
    auto* canvas = dynamic_cast<WindowCanvas*>(w->painter());
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(dynamic_cast<WindowSurface*>(canvas->target()), nullptr);
    w->setVisibleState(true);
    pump();
    ASSERT_NE(canvas->target()->backBuffer(), nullptr);
    EXPECT_NE(static_cast<WindowSurface*>(canvas->target())->dibSection(), nullptr);
    EXPECT_GE(w->paints, 1);
    EXPECT_EQ(shownClient(w->handle()), test::backBufferPixels(canvas));
    EXPECT_FALSE(presents(w->handle()).empty());
}

TEST_F(WindowCanvases, APresentWidensTheDamageByTheMarginWithinTheSurface) {
    CanvasWindow* w = canvasWindow();
    w->setVisibleState(true);
    pump();
    Painter* canvas = w->painter();
    const int32_t width = canvas->target()->width(), height = canvas->target()->height();
    // The margin is 2 on each side, cut at the surface's edges: 10 to 20 becomes 8 to 22, while a
    // left of 0 and a top of 1 both stop at 0. In the last case right and bottom already lie on
    // the edge and stay there.
    const struct {
        Rect damage;
        Rect shown;
    } cases[] = {
        {{10, 10, 20, 20}, {8, 8, 22, 22}},
        {{0, 1, 5, 5}, {0, 0, 7, 7}},
        {{width - 3, height - 1, width, height}, {width - 5, height - 3, width, height}},
    };
    for (const auto& c : cases) {
        // Drops the earlier lines, since the comparison below expects exactly one present for this
        // paint.
        nullDriver().clearCalls();
        w->onPaint = [&](Painter* p) { p->fillRect(c.damage, makeColor(1, 2, 3, 255)); };
        canvas->paint(c.damage);
        EXPECT_EQ(presents(w->handle()), std::vector<std::string>{storeRect(w->handle(), c.shown)})
            << test::rectText(c.damage);
    }
    EXPECT_EQ(shownClient(w->handle()), test::backBufferPixels(canvas));
    // An empty damage brings nothing.
    nullDriver().clearCalls();
    // The last callback still refers to the loop's c, which no longer exists, so it has to go
    // before the next paint.
    w->onPaint = nullptr;
    canvas->paint({});
    EXPECT_TRUE(presents(w->handle()).empty());
}

TEST_F(WindowCanvases, APaintWithAnEmptyRectangleCopiesTheWholeSurface) {
    CanvasWindow* w = canvasWindow();
    w->onPaint = paintStripes;
    w->setVisibleState(true);
    pump();
    const HWND h = w->handle();
    auto* canvas = static_cast<WindowCanvas*>(w->painter());
    // Empties the update region, so that the WM_PAINT sent by hand finds nothing to paint.
    ValidateRect(h, nullptr);
    const int32_t paints = w->paints;
    // Nothing is invalid: the system's paint rectangle is empty, and the copy asked for is the
    // whole surface (which the paint's empty context then cuts away).
    SendMessageW(h, WM_PAINT, 0, 0);
    // The copy alone does not run the window's paint again.
    EXPECT_EQ(w->paints, paints);
    EXPECT_EQ(test::rectText(canvas->paintTarget()->rect()), test::rectText(canvas->target()->bounds()));
    EXPECT_EQ(canvas->paintTarget()->context(), 0u);
    // A partial paint asks for its own rectangle.
    const RECT part{3, 4, 30, 20};
    InvalidateRect(h, &part, FALSE);
    // Sends WM_PAINT at once instead of leaving it for the message loop, so the result can be
    // checked on the next line.
    UpdateWindow(h);
    EXPECT_EQ(test::rectText(canvas->paintTarget()->rect()), test::rectText(Rect{3, 4, 30, 20}));
}

TEST_F(WindowCanvases, APaintBeforeTheBackBufferRunsOnePaintCycleWithoutRecursing) {
    CanvasWindow* w = canvasWindow();
    w->setVisibleState(true);
    pump();
    const HWND h = w->handle();
    Painter* canvas = w->painter();
    // The surface knows its place but has no back buffer yet.
    void* handle = reinterpret_cast<void*>(static_cast<uintptr_t>(h));
    // The empty rectangle takes the back buffer away; setTarget then gives the surface a place
    // without making a new one, as the assertion confirms.
    canvas->target()->resize(handle, {0, 0, 0, 0});
    canvas->target()->setTarget(handle, {0, 0, 50, 40});
    ASSERT_EQ(canvas->target()->backBuffer(), nullptr);
    const int32_t paints = w->paints;
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
    // Exactly one more: the paint that has to create the buffer must not start a second cycle from
    // inside itself.
    EXPECT_EQ(w->paints, paints + 1);
    EXPECT_EQ(static_cast<WindowCanvas*>(canvas)->paintNesting(), 0);
}

// The canvas link asks the previous link first and leaves its painter alone when the window's
// backend is not the Win32 one.
TEST_F(WindowCanvases, AnotherBackendKeepsThePainterOfThePreviousLink) {
    chainAfterPlainLink();
    CanvasWindow* w = canvasWindow(test::FakeWindowBackend::setup);
    EXPECT_EQ(plainLinkCalls, 1);
    ASSERT_NE(w->painter(), nullptr);
    EXPECT_EQ(dynamic_cast<WindowCanvas*>(w->painter()), nullptr);
    EXPECT_NE(dynamic_cast<PlainSurface*>(w->painter()->target()), nullptr);
}

// The previous link still runs first. The canvas then takes over the surface that link made, which
// its PlainSurface type proves.
TEST_F(WindowCanvases, ACanvasReplacesAPlainPainterAndKeepsItsSurface) {
    chainAfterPlainLink();
    CanvasWindow* w = canvasWindow();
    EXPECT_EQ(plainLinkCalls, 1);
    auto* canvas = dynamic_cast<WindowCanvas*>(w->painter());
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(dynamic_cast<PlainSurface*>(canvas->target()), nullptr);
    // Asked again, the canvas stays.
    EXPECT_FALSE(attachWindowCanvas(w, false));
    EXPECT_EQ(w->painter(), canvas);
}

// In the default chain no link stands behind the canvas, so nothing else could supply a painter.
TEST_F(WindowCanvases, WithoutAPreviousLinkAWindowOfAnotherBackendGetsNoPainter) {
    CanvasWindow* w = canvasWindow(test::FakeWindowBackend::setup);
    EXPECT_EQ(w->painter(), nullptr);
}

} // namespace
} // namespace zt
