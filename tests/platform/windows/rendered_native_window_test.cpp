/*
 * Runs RenderedNativeWindow over a fake backend and compares what its painters and surfaces did
 * with an expected list of log lines. Constructing a window calls the factory chain that the
 * fixture installs: the GPU link comes first and hands windows that are not accelerated to the
 * software link. The links, FakeSurface::resize and PaintedWindow::paint append to the shared
 * renderLog, so a test clears it after its setup and before the calls it measures. The last test
 * stands outside the fixture and needs a process with no application and no native window left.
 */
#include "platform/windows/rendered_native_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/core/ref.h"
#include "platform/loop/application.h"
#include "tests/platform/windows/fake_window_backend.h"

namespace zt {
namespace {

using test::fakeBackend;
using test::FakeWindowBackend;

// What the surfaces, the painter links and the windows did, in order.
std::vector<std::string> renderLog;

std::string rectText(const Rect& r) {
    std::ostringstream out;
    out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return out.str();
}

// A surface that logs where it is asked to go and keeps no back buffer.
class FakeSurface : public DrawingSurface {
public:
    static Ref<DrawingSurface> make(bool accelerated) {
        auto* surface = new FakeSurface;
        surface->accelerated_ = accelerated;
        // Sets the first target without going through resize, so making a surface leaves no line
        // in the log. The size 200 by 100 differs from the 80 by 40 of the windows, so a surface
        // that was never resized would show in the paint lines.
        surface->setTarget(nullptr, {0, 0, 200, 100});
        return Ref<DrawingSurface>::adopt(surface);
    }
    bool isAccelerated() const override { return accelerated_; }
    bool resize(void* handle, const Rect& rect) override {
        std::ostringstream out;
        out << "resize " << std::hex << reinterpret_cast<uintptr_t>(handle) << std::dec << " " << rectText(rect);
        renderLog.push_back(out.str());
        setTarget(handle, rect);
        return true;
    }

protected:
    // With no back buffer there are no pixels to compare; the tests judge a paint by its damage
    // rectangle alone.
    Ref<RowImage> createBackBuffer(int32_t, int32_t) override { return nullptr; }

private:
    bool accelerated_ = false;
};

// The links of the chain: the software one at the end, the GPU one in front, which takes only
// accelerated windows and passes the others on.
WindowPainterFactory linkBeforeGpu = nullptr;

bool softwareLink(RenderedNativeWindow* window, bool) {
    renderLog.push_back("software link");
    // attachPainter returns the painter it replaces; that result is dropped here, which lets go of
    // the former one.
    window->attachPainter(Painter::create(FakeSurface::make(false)));
    return true;
}

bool gpuLink(RenderedNativeWindow* window, bool accelerated) {
    renderLog.push_back("gpu link");
    // The earlier link's answer is passed back unchanged. With no earlier link the result is false
    // and this function attaches nothing.
    if (!accelerated) return linkBeforeGpu && linkBeforeGpu(window, accelerated);
    window->attachPainter(Painter::create(FakeSurface::make(true)));
    return true;
}

class PaintedWindow : public RenderedNativeWindow {
public:
    explicit PaintedWindow(bool accelerated)
        : RenderedNativeWindow(accelerated, FakeWindowBackend::setup) {}
    // Logs the damage, not the whole target, so a request for part of a window can be told from a
    // full paint: "paint 0,0,10,10" against "paint 0,0,80,40".
    void paint(Painter* painter) override { renderLog.push_back("paint " + rectText(painter->target()->damage())); }
};

class RenderedWindows : public ::testing::Test {
protected:
    // The order builds the chain: the software link must be installed and copied to linkBeforeGpu
    // before gpuLink takes its place. Copying afterwards would make gpuLink its own predecessor,
    // and a window that is not accelerated would recurse without end.
    void SetUp() override {
        saved_ = windowPainterFactory;
        windowPainterFactory = softwareLink;
        linkBeforeGpu = windowPainterFactory;
        windowPainterFactory = gpuLink;
        renderLog.clear();
    }
    // The factory is a global, so it must be put back for the tests that run without this fixture.
    void TearDown() override { windowPainterFactory = saved_; }

    // A window without a painter also answers false, so a test for a software painter has to check
    // separately that there is one. A painter that is present must have a surface.
    static bool acceleratedPainter(RenderedNativeWindow& window) {
        return window.painter() && window.painter()->target()->isAccelerated();
    }

private:
    WindowPainterFactory saved_ = nullptr;
};

TEST_F(RenderedWindows, TheChainGivesEachWindowItsPainter) {
    // The constructor itself runs the chain: both lines are in the log before the window is shown
    // or used.
    auto software = Ref<PaintedWindow>::adopt(new PaintedWindow(false));
    EXPECT_EQ(renderLog, (std::vector<std::string>{"gpu link", "software link"}));
    ASSERT_NE(software->painter(), nullptr);
    EXPECT_FALSE(acceleratedPainter(*software));
    renderLog.clear();
    auto accelerated = Ref<PaintedWindow>::adopt(new PaintedWindow(true));
    EXPECT_EQ(renderLog, std::vector<std::string>{"gpu link"});
    EXPECT_TRUE(acceleratedPainter(*accelerated));
}

TEST_F(RenderedWindows, WindowEventsKeepThePainterSizedAndPainted) {
    auto event = [](int32_t kind, auto fill) {
        WindowEvent e;
        e.kind = kind;
        fill(e);
        return e;
    };
    const WindowEvent shown = event(windowVisibilityChanged, [](WindowEvent& e) { e.visible = true; });
    // Nothing is filled in, so this event relies on visible being false by default.
    const WindowEvent hidden = event(windowVisibilityChanged, [](WindowEvent&) {});
    const WindowEvent resized = event(windowResized, [](WindowEvent& e) {
        e.width = 60;
        e.height = 30;
    });
    const WindowEvent moved = event(windowMoved, [](WindowEvent& e) { e.position = {5, 5}; });
    const WindowEvent placed = event(windowPlacementChanged, [](WindowEvent& e) { e.placementState = 2; });
    struct Case {
        const char* name;
        std::vector<WindowEvent> batch;
        std::vector<std::string> log;
    };
    // The expected logs separate the two duties: a placement change resizes without painting, a
    // move paints without resizing, and showing does both. In "resized while shown" the first pair
    // already has 60 by 30, although the show comes first: the batch's new size is in place before
    // the first event is answered.
    const Case cases[] = {
        {"shown", {shown}, {"resize 42 0,0,80,40", "paint 0,0,80,40"}},
        {"resized while hidden", {resized}, {"resize 42 0,0,60,30"}},
        {"resized while shown",
         {shown, resized},
         {"resize 42 0,0,60,30", "paint 0,0,60,30", "resize 42 0,0,60,30", "paint 0,0,60,30"}},
        {"placed", {placed}, {"resize 42 0,0,80,40"}},
        {"moved", {moved}, {"paint 0,0,80,40"}},
        {"hidden", {hidden}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = Ref<PaintedWindow>::adopt(new PaintedWindow(false));
        // The fake has to claim a native window and a handle before events are dispatched.
        // FakeSurface::resize prints the handle in hexadecimal, so 0x42 appears as "resize 42".
        fakeBackend(window.get())->window = true;
        fakeBackend(window.get())->handle = 0x42;
        // Construction has already logged "gpu link" and "software link", which are not part of
        // the case.
        renderLog.clear();
        dispatchWindowEvents(window.get(), c.batch.data(), static_cast<int32_t>(c.batch.size()));
        EXPECT_EQ(renderLog, c.log);
    }
}

// The answer follows the painter attached at the time of the call. An accelerated surface gives
// true; a software surface, a painter without a surface and no painter at all give false.
TEST_F(RenderedWindows, AskingThePainterAnswersWhetherItsSurfaceIsAccelerated) {
    auto window = Ref<PaintedWindow>::adopt(new PaintedWindow(true));
    EXPECT_TRUE(window->paintRequest({0, 0, 10, 10}));
    window->attachPainter(Painter::create(FakeSurface::make(false)));
    EXPECT_FALSE(window->askPainter({0, 0, 10, 10}));
    window->attachPainter(Painter::create(nullptr));
    EXPECT_FALSE(window->askPainter({0, 0, 10, 10}));
    window->attachPainter(nullptr);
    EXPECT_FALSE(window->askPainter({0, 0, 10, 10}));
}

TEST_F(RenderedWindows, AttachingAPainterDetachesThePreviousOne) {
    auto window = Ref<PaintedWindow>::adopt(new PaintedWindow(false));
    // The painter returned is the one the factory chain attached during construction. The
    // reference keeps it alive, so the test can still paint with it after it has lost its window.
    Ref<Painter> previous = window->attachPainter(Painter::create(FakeSurface::make(false)));
    ASSERT_TRUE(previous);
    renderLog.clear();
    // Were it still tied to the window, this would log "paint 0,0,10,10".
    previous->paint({0, 0, 10, 10});
    EXPECT_TRUE(renderLog.empty());
    window->painter()->paint({0, 0, 10, 10});
    EXPECT_EQ(renderLog, std::vector<std::string>{"paint 0,0,10,10"});
}

TEST_F(RenderedWindows, RecreatingThePainterOnlyForTheOtherKind) {
    auto window = Ref<PaintedWindow>::adopt(new PaintedWindow(false));
    Painter* first = window->painter();
    renderLog.clear();
    window->recreatePainter(false);
    // The same pointer shows that a request for the kind already in use keeps the painter; the
    // empty log shows that the chain was not asked.
    EXPECT_EQ(window->painter(), first);
    EXPECT_TRUE(renderLog.empty());
    window->recreatePainter(true);
    EXPECT_TRUE(acceleratedPainter(*window));
    // The new surface starts at 200 by 100 and has to be fitted to the window's 80 by 40. The
    // handle is 0 because this test gives the fake backend none.
    EXPECT_EQ(renderLog, (std::vector<std::string>{"gpu link", "resize 0 0,0,80,40"}));
    // Without a painter there is nothing to recreate.
    window->attachPainter(nullptr);
    renderLog.clear();
    window->recreatePainter(false);
    EXPECT_EQ(window->painter(), nullptr);
    EXPECT_TRUE(renderLog.empty());
}

TEST_F(RenderedWindows, ClosingHidesAndDestroysLater) {
    auto window = Ref<PaintedWindow>::adopt(new PaintedWindow(false));
    window->setVisibleState(true);
    // Asking for the action has an effect of its own: the window was set visible just before and
    // is expected to be hidden once the call returns.
    EXPECT_EQ(window->closeAction(), closeHidesAndDestroysLater);
    EXPECT_FALSE(window->visible());
}

// An application without a loop: it only needs to be told to terminate.
class LooplessApplication : public ApplicationCore {
protected:
    bool wake(int32_t) override { return true; }
};

TEST(RenderedWindowLifetime, TheLastWindowTerminatesTheApplication) {
    ASSERT_EQ(application, nullptr);
    // The count covers the whole process. A window left by another test would keep it above zero
    // after both resets, and the application would not be told to terminate.
    ASSERT_EQ(nativeWindowCount(), 0);
    auto* app = new LooplessApplication;
    auto first = Ref<RenderedNativeWindow>::adopt(new RenderedNativeWindow(false, FakeWindowBackend::setup));
    auto second = Ref<RenderedNativeWindow>::adopt(new RenderedNativeWindow(false, FakeWindowBackend::setup));
    EXPECT_EQ(nativeWindowCount(), 2);
    // The count goes from 2 to 1 here, which must not terminate anything; only the step from 1 to
    // 0 does.
    first.reset();
    EXPECT_FALSE(app->terminating());
    second.reset();
    EXPECT_TRUE(app->terminating());
    // No Ref holds the application, so the test frees it, after the windows are gone and
    // terminating() has been read.
    app->free();
}

} // namespace
} // namespace zt
