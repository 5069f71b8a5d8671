/*
 * Checks how a window target is set up: which present parameters follow from the window and the
 * global settings, and what happens to the hook window, the device and the off-screen viewport
 * along the way. Settings are written first, then a target is made and the recorded device or swap
 * chain parameters are compared. The settings are read during set-up, so they must be in place
 * before the target is made.
 */
#include <gtest/gtest.h>

#include "foundation/core/assert.h"
#include "gpu/target/offscreen_viewport.h"
#include "gpu/target/render_window_hook.h"
#include "gpu/target/window_placement_memo.h"
#include "host/d3d9/d3d9_constants.h"
#include "host/winsys/libraries.h"
#include "platform/system/platform_api.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

class TargetSetUp : public test::TargetTest {
protected:
    // Composition is switched back on before the base class tears down, because the hidden library
    // would otherwise affect later tests.
    void TearDown() override {
        useComposition(true);
        test::TargetTest::TearDown();
    }
    // Composition is taken away by hiding its system library, so the flag is negated: true makes
    // the library visible.
    static void useComposition(bool on) {
        setLibraryHidden(u"dwmapi.dll", !on);
        finishPlatformApi();
    }
};

// Each round makes a fresh window or off-screen viewport with its own device, then compares the
// recorded parameters with the row.
TEST_F(TargetSetUp, ParametersFollowTheWindowAndTheSettings) {
    const struct Case {
        bool intel;
        bool offscreen;
        bool flip;
        bool fullScreen;
        bool exclusiveEnabled;
        bool composition;
        uint8_t vsync;
        D3DSWAPEFFECT effect;
        BOOL windowed;
        UINT interval;
        bool additional;
        bool hookShown;
    } cases[] = {
        {false, false, true, false, false, true, 1, D3DSWAPEFFECT_FLIPEX, TRUE, D3DPRESENT_INTERVAL_DEFAULT, false,
         true},
        {false, false, false, false, false, true, 2, D3DSWAPEFFECT_COPY, TRUE, D3DPRESENT_INTERVAL_DEFAULT, false,
         true},
        {false, false, true, false, false, false, 1, D3DSWAPEFFECT_FLIPEX, TRUE, D3DPRESENT_INTERVAL_IMMEDIATE, false,
         true},
        {false, false, true, false, false, false, 2, D3DSWAPEFFECT_FLIPEX, TRUE, D3DPRESENT_INTERVAL_ONE, false, true},
        {true, false, true, false, false, true, 0, D3DSWAPEFFECT_COPY, TRUE, D3DPRESENT_INTERVAL_DEFAULT, true, true},
        {false, true, true, false, false, true, 0, D3DSWAPEFFECT_COPY, TRUE, D3DPRESENT_INTERVAL_DEFAULT, true, false},
        // Full screen without exclusive mode: a windowed chain on the monitor.
        {false, false, true, true, false, true, 2, D3DSWAPEFFECT_FLIPEX, TRUE, D3DPRESENT_INTERVAL_DEFAULT, false,
         true},
        {false, false, false, true, false, true, 2, D3DSWAPEFFECT_COPY, TRUE, D3DPRESENT_INTERVAL_DEFAULT, false, true},
        // Exclusive: the vsync setting holds whatever the composition.
        {false, false, true, true, true, true, 2, D3DSWAPEFFECT_DISCARD, FALSE, D3DPRESENT_INTERVAL_ONE, false, false},
        {true, false, true, true, true, true, 1, D3DSWAPEFFECT_DISCARD, FALSE, D3DPRESENT_INTERVAL_IMMEDIATE, true,
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        isIntelGpu = c.intel;
        flipModelAllowed = c.flip;
        exclusiveFullScreenEnabled = c.exclusiveEnabled;
        device->vsyncMode = c.vsync;
        useComposition(c.composition);
        // Declared outside the branch because subject points into it and must stay valid until the
        // target is freed.
        Ref<OffscreenViewport> offscreen;
        ViewportSubject* subject;
        if (c.offscreen) {
            offscreen = device->createOffscreenViewport(64, 48);
            subject = offscreen.get();
        } else {
            subject = window({10, 20, 110, 100}, c.fullScreen);
        }
        // Counted per round, since devices from earlier rounds stay in the backend's list.
        const std::size_t devicesBefore = backend->devices().size();
        WindowSwapChain* made = target(subject);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->state, targetReady);
        ASSERT_EQ(backend->devices().size(), devicesBefore + 1);
        const auto& records = *backend->lastDevice();
        // With an additional swap chain the target's parameters are on that chain, not on the
        // device, which was created with its own set.
        const D3DPRESENT_PARAMETERS& p = c.additional ? records.swapChains.back().parameters : records.parameters;
        EXPECT_EQ(p.SwapEffect, c.effect);
        EXPECT_EQ(p.Windowed, c.windowed);
        EXPECT_EQ(p.BackBufferCount, 1u);
        EXPECT_EQ(p.PresentationInterval, c.interval);
        EXPECT_EQ(records.behaviorFlags, 0x26u);
        EXPECT_EQ(made->additionalSwapChain != nullptr, c.additional);
        EXPECT_EQ(made->usesAdditionalSwapChain, c.additional);
        EXPECT_EQ(made->exclusiveAtSetUp, !c.windowed);
        // Follows the setting and not the swap effect: the exclusive round without an additional
        // chain uses DISCARD and still expects true here.
        EXPECT_EQ(made->usesFlipModel(), !c.additional && c.flip);
        RenderWindowHook* hook = RenderWindowHook::of(subject);
        ASSERT_NE(hook, nullptr);
        EXPECT_EQ(IsWindowVisible(hook->handle()) != 0, c.hookShown && !c.offscreen);
        if (c.fullScreen) {
            // A full-screen target takes the size of the display, even when it is windowed, and
            // ignores the window's own rectangle.
            EXPECT_EQ(p.BackBufferWidth, d3d9::nullDisplayWidth);
            EXPECT_EQ(p.BackBufferHeight, d3d9::nullDisplayHeight);
            EXPECT_EQ(WindowPlacementMemo::of(subject)->rect.right, static_cast<int32_t>(d3d9::nullDisplayWidth));
        } else if (!c.offscreen) {
            // The window rectangle {10, 20, 110, 100} gives 110 - 10 = 100 by 100 - 20 = 80, and
            // the hook lies at the same left edge.
            EXPECT_EQ(p.BackBufferWidth, 100u);
            EXPECT_EQ(p.BackBufferHeight, 80u);
            EXPECT_EQ(hook->bounds().left, 10);
        }
        // The back buffer is the render target; the quad is ready to draw.
        DeviceSurface* back = nullptr;
        EXPECT_TRUE(made->backBufferSurface(back));
        EXPECT_EQ(made->currentRenderTarget(), back);
        EXPECT_NE(made->quadVertices, nullptr);
        EXPECT_EQ(made->maxAnisotropy, maxTargetAnisotropy);
        // The target goes first, while the viewport or window it was made for still exists.
        made->free();
        offscreen.reset();
        windows.clear();
    }
}

// Left and right are both 10, so the area has no width. Set-up yields no target, but the hook
// window has been made by then and must not become visible.
TEST_F(TargetSetUp, AHookOverAnEmptyAreaStaysHidden) {
    ViewportSubject* subject = window({10, 10, 10, 50});
    EXPECT_EQ(target(subject), nullptr);
    RenderWindowHook* hook = RenderWindowHook::of(subject);
    ASSERT_NE(hook, nullptr);
    EXPECT_TRUE(IsWindow(hook->handle()));
    EXPECT_FALSE(IsWindowVisible(hook->handle()));
}

// Composition is off because the interval would otherwise be the default one and would not depend
// on the mode.
TEST_F(TargetSetUp, AnUnknownVsyncModeIsAFault) {
    useComposition(false);
    device->vsyncMode = 3;
    ViewportSubject* subject = window({0, 0, 50, 50});
    auto* made = new WindowSwapChain(subject);
    // Set-up gets a pointer variable of its own, so made still holds the object for the free after
    // the throw.
    WindowSwapChain* chain = made;
    EXPECT_THROW(device->setUpWindowTarget(subject, mode(), chain), AssertionFailure);
    made->free();
}

// The device belongs to the window and outlives a single target. A new target on the same window
// resets that device to the new size instead of creating another, and keeps the hook as long as
// the native window is the same.
TEST_F(TargetSetUp, ASecondTargetResetsTheWindowsDeviceAndANewHandleGetsANewHook) {
    flipModelAllowed = false;
    ViewportSubject* subject = window({0, 0, 80, 60});
    WindowSwapChain* first = target(subject);
    ASSERT_NE(first, nullptr);
    RenderWindowHook* hook = RenderWindowHook::of(subject);
    first->free();
    // The window grows from 80 by 60 to 90 by 70 while it has no target, so the new size first
    // reaches the device in the reset.
    subject->update({0, 0, 90, 70}, {0, 0}, false);
    WindowSwapChain* second = target(subject);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(backend->devices().size(), 2u); // the probe device and the window's
    ASSERT_EQ(backend->lastDevice()->resets.size(), 1u);
    EXPECT_EQ(backend->lastDevice()->resets[0].BackBufferWidth, 90u);
    EXPECT_EQ(RenderWindowHook::of(subject), hook);
    second->free();
    // The window got another native window: its hook is made again on it.
    const HWND other = CreateWindowExW(0, className, u"", WS_POPUP, 0, 0, 90, 70, 0, 0, 0, nullptr);
    handles.push_back(other);
    subject->setWindowHandle(other);
    WindowSwapChain* third = target(subject);
    ASSERT_NE(third, nullptr);
    RenderWindowHook* newHook = RenderWindowHook::of(subject);
    EXPECT_EQ(newHook->parentHandle(), other);
    // Asks Windows itself for the hook's parent, so the check does not rest only on what the hook
    // object remembers.
    EXPECT_EQ(static_cast<HWND>(GetWindowLongPtrW(newHook->handle(), GWLP_HWNDPARENT)), other);
    third->free();
}

// A new target has nothing to show until the window is painted, so set-up asks for a repaint once.
// The asker passed along is the device and not the target.
TEST_F(TargetSetUp, ReadyTargetsAskTheWindowToRepaint) {
    std::vector<RefCountedObject*> askers;
    ViewportSubject* subject = window({0, 0, 40, 40});
    // The request is a plain function with a data pointer. The lambda captures nothing and reaches
    // the list through that pointer.
    subject->setRepaintRequest({[](void* data, RefCountedObject* asker) {
                                    static_cast<std::vector<RefCountedObject*>*>(data)->push_back(asker);
                                },
                                &askers});
    WindowSwapChain* made = target(subject);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(askers.size(), 1u);
    EXPECT_EQ(askers[0], device);
    made->free();
}

// The hidden native window is made at the first size that is not empty, and later sizes resize
// that same window. Releasing the viewport destroys it.
TEST_F(TargetSetUp, AnOffscreenViewportIsAHiddenWindowOfItsSize) {
    Ref<OffscreenViewport> offscreen = device->createOffscreenViewport(0, 0);
    EXPECT_EQ(offscreen->windowHandle(), 0u);
    offscreen->setSize(40, 30);
    const HWND hidden = offscreen->windowHandle();
    ASSERT_NE(hidden, 0u);
    EXPECT_FALSE(IsWindowVisible(hidden));
    RECT r{};
    GetWindowRect(hidden, &r);
    EXPECT_EQ(r, (RECT{0, 0, 40, 30}));
    EXPECT_EQ(offscreen->rectangle().right, 40);
    EXPECT_FALSE(offscreen->flag());
    // An empty size changes nothing.
    offscreen->setSize(0, 10);
    EXPECT_EQ(offscreen->rectangle().right, 40);
    offscreen->setSize(50, 30);
    // Reads the handle taken earlier, which shows that the window was resized and not replaced. It
    // starts at 0, so its right edge equals its width.
    GetWindowRect(hidden, &r);
    EXPECT_EQ(r.right, 50);
    offscreen.reset();
    EXPECT_FALSE(IsWindow(hidden));
}

} // namespace
} // namespace zt
