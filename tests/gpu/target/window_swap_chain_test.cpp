/*
 * Checks what happens to a window's targets when the device is lost, and how a frame begins and is
 * presented. The loss tests inject a failing Direct3D call, then check that each release handler
 * ran once, that the render device is gone from the window, and whether the next set-up is
 * exclusive or windowed. That last decision travels through the WindowPlacementMemo, which belongs
 * to the window and outlives the targets. The frame tests read the recorded presents and draws.
 */
#include "gpu/target/window_swap_chain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/core/assert.h"
#include "gpu/resources/device_texture.h"
#include "gpu/target/window_placement_memo.h"
#include "host/d3d9/d3d9.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

class TargetLoss : public test::TargetTest {};

// Both targets share the one render device of the window, so a loss noticed by the first must also
// release the second and the textures made through it.
TEST_F(TargetLoss, ALostDeviceMidOperationReleasesEverythingOnTheWindowOnce) {
    ViewportSubject* subject = window({0, 0, 64, 48});
    WindowSwapChain* first = target(subject);
    WindowSwapChain* second = target(subject);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DeviceTexture* plain = first->createTexture(textureKindPlain, 16, 16, false);
    DeviceTexture* rendered = first->createTexture(textureKindTarget, 16, 16, false);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rendered, nullptr);
    plain->releaseHandler = counting();
    rendered->releaseHandler = counting();
    RenderDevice* renderDevice = RenderDevice::of(subject);
    ASSERT_EQ(renderDevice->targets.size(), 2u);
    EXPECT_EQ(renderDevice->textures.size(), 2u);

    failNextD3D9Call("Clear", D3DERR_DEVICELOST);
    const Rect all{0, 0, 64, 48};
    EXPECT_FALSE(first->clear(&all, 1, 0, 1, clearTargetFlag));
    EXPECT_EQ(RenderDevice::of(subject), nullptr);
    // Two targets and two textures make four entries. The map counts by object, so a handler that
    // ran twice shows as a count of 2.
    EXPECT_EQ(released.size(), 4u);
    for (const auto& [object, count] : released) EXPECT_EQ(count, 1) << object->className();
    // Not from a bad device state while exclusive: the next set-up stays windowed.
    EXPECT_TRUE(WindowPlacementMemo::of(subject)->suppressExclusive);
}

// This target is constructed directly and never set up, so the window has no render device. Its
// operations return false and mark it lost instead of failing on the absent device.
TEST_F(TargetLoss, OperationsWithoutRenderDeviceMarkTheTargetLost) {
    ViewportSubject* subject = window({0, 0, 64, 48});
    auto* bare = new WindowSwapChain(subject);
    EXPECT_FALSE(bare->endScene());
    EXPECT_EQ(bare->state, targetLost);
    EXPECT_FALSE(bare->setCullMode(true));
    // No loss handler has run for this target, so the test frees it itself.
    bare->free();
}

// If the device state is bad when an exclusive target is lost, the next set-up goes back to
// exclusive. If the state is good, the next set-up is windowed, and the one after it is exclusive
// again.
TEST_F(TargetLoss, AfterAnExclusiveLossWithABadDeviceTheNextSetUpIsExclusiveElseWindowedOnce) {
    exclusiveFullScreenEnabled = true;
    ViewportSubject* subject = window({0, 0, 640, 480}, true);
    for (const bool bad : {true, false}) {
        SCOPED_TRACE(bad);
        WindowSwapChain* made = target(subject);
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(made->exclusiveAtSetUp);
        backend->setDeviceState(bad ? D3DERR_DEVICELOST : D3D_OK);
        // The failing call is the same in both rounds; only the device state set above differs.
        failNextD3D9Call("EndScene", D3DERR_DEVICEHUNG);
        EXPECT_FALSE(made->endScene());
        EXPECT_EQ(released[made], 1);
        // The counts are keyed by address, and a later target may be allocated at the same one.
        released.clear();
        // The state is made good again so that the following set-up does not meet the bad one.
        backend->setDeviceState(D3D_OK);
        WindowSwapChain* next = target(subject);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->exclusiveAtSetUp, bad);
        next->free();
        if (!bad) {
            // Windowed once only.
            WindowSwapChain* after = target(subject);
            ASSERT_NE(after, nullptr);
            EXPECT_TRUE(after->exclusiveAtSetUp);
            after->free();
        }
    }
}

// A full-screen window that got a windowed target goes back to exclusive mode at the first
// beginScene while it is active. The target cannot change in place, so the call returns false and
// releases it, and the caller has to set up a new one.
TEST_F(TargetLoss, ReturningToExclusiveInBeginSceneFreesTheRenderDevice) {
    exclusiveFullScreenEnabled = true;
    auto* subject = static_cast<test::TestWindowSubject*>(window({0, 0, 640, 480}, true));
    // Set before the first set-up, so that this set-up is windowed although the window and the
    // settings ask for exclusive mode.
    WindowPlacementMemo::findOrMake(subject)->suppressExclusive = true;
    WindowSwapChain* windowed = target(subject);
    ASSERT_NE(windowed, nullptr);
    ASSERT_FALSE(windowed->exclusiveAtSetUp);
    subject->active = false;
    EXPECT_TRUE(windowed->beginScene());
    EXPECT_TRUE(windowed->endScene());
    subject->active = true;
    EXPECT_FALSE(windowed->beginScene());
    EXPECT_EQ(released[windowed], 1);
    EXPECT_EQ(RenderDevice::of(subject), nullptr);
    // afterDeviceCall did not run: the memo lets the next set-up be exclusive.
    EXPECT_FALSE(WindowPlacementMemo::of(subject)->suppressExclusive);
    WindowSwapChain* exclusive = target(subject);
    ASSERT_NE(exclusive, nullptr);
    EXPECT_TRUE(exclusive->exclusiveAtSetUp);
    exclusive->free();
}

// After each failing call the pointer is stale, so only the returned value and the release count
// are looked at. The count runs on from 1 to 2 because it is not cleared in between.
TEST_F(TargetLoss, ATargetFreedByItsOwnHandlerMidCallSettlesItsAnswer) {
    ViewportSubject* subject = window({0, 0, 64, 48});
    WindowSwapChain* made = target(subject);
    ASSERT_NE(made, nullptr);
    // The handler frees the last reference while present and the guarded calls still run.
    failNextD3D9Call("PresentEx", D3DERR_DEVICELOST);
    EXPECT_FALSE(made->present({0, 0, 64, 48}, {0, 0, 64, 48}));
    EXPECT_EQ(releases(), 1);
    made = target(subject);
    ASSERT_NE(made, nullptr);
    failNextD3D9Call("SetViewport", D3DERR_DEVICELOST);
    EXPECT_FALSE(made->setViewport({0, 0, 64, 48}, 0, 1));
    EXPECT_EQ(releases(), 2);
}

class TargetFrames : public test::TargetTest {};

// Direct3D 9 takes source and destination rectangles only with the copy swap effect, so a flip
// chain has to present the whole buffer even when given rectangles.
TEST_F(TargetFrames, PresentUsesTheRectanglesOnlyOnCopyChains) {
    for (const bool flip : {true, false}) {
        SCOPED_TRACE(flip);
        flipModelAllowed = flip;
        ViewportSubject* subject = window({0, 0, 64, 48});
        WindowSwapChain* made = target(subject);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->present({0, 0, 32, 24}, {0, 0, 32, 24}));
        const auto& presents = backend->lastDevice()->presents;
        ASSERT_EQ(presents.size(), 1u);
        EXPECT_EQ(presents[0].sourceRect.has_value(), !flip);
        EXPECT_EQ(presents[0].destRect.has_value(), !flip);
        made->free();
        // Drops the window, so that the next round starts on a device with no presents recorded.
        windows.clear();
    }
}

// Starting a scene issues one draw by itself, a strip of two triangles, and leaves the alpha blend
// factors set for what follows.
TEST_F(TargetFrames, BeginSceneDrawsTheTransparentQuadWithTheBaseStates) {
    ViewportSubject* subject = window({0, 0, 64, 48});
    WindowSwapChain* made = target(subject);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->beginScene());
    const auto& draws = backend->lastDevice()->draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    EXPECT_EQ(draws[0].state.fvf, D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(draws[0].state.renderStates[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
    EXPECT_EQ(draws[0].state.renderStates[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
    // Four vertices of 16 bytes each: 12 for the position and 4 for the diffuse colour.
    ASSERT_EQ(draws[0].vertices.size(), 64u);
    float first[3];
    std::memcpy(first, draws[0].vertices.data(), sizeof first);
    EXPECT_EQ(first[0], -quadCornerExtent);
    EXPECT_EQ(first[1], quadCornerExtent);
    EXPECT_EQ(first[2], quadDepth);
    EXPECT_TRUE(made->setTransform(2, D3DMATRIX{}));
    // Index 2 is accepted, while 3 is a programming fault and throws instead of returning false.
    EXPECT_THROW(made->setTransform(3, D3DMATRIX{}), AssertionFailure);
    EXPECT_EQ(made->pixelCentreOffset(), std::make_pair(0.0f, 0.0f));
    EXPECT_TRUE(made->endScene());
    made->free();
}

} // namespace
} // namespace zt
