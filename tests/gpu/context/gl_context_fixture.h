#pragma once
// A render context over the GL backend. It fails where no GL context can be made: it never skips.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/geometry/affine_basis.h"
#include "foundation/core/ref.h"
#include "gpu/context/render_context.h"
#include "gpu/device/graphics_device.h"
#include "gpu/resources/device_surface.h"
#include "gpu/target/window_swap_chain.h"
#include "host/d3d9/gl/gl_backend.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt::test {

class GlContext : public TargetTest {
protected:
    void SetUp() override {
        TargetTest::SetUp();
        host::setD3D9Backend(std::make_shared<host::d3d9::GlBackend>());
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        context = RenderContext::create();
    }
    void TearDown() override {
        context.reset();
        windows.clear();
        stopGraphicsDeviceInstanceModule();
        startGraphicsDeviceInstanceModule();
        TargetTest::TearDown();
    }
    Ref<RenderContext> context;
};

// A frame begun on the target of a window of the given rectangle, the flat basis that puts scene
// units on target pixels, and the target's pixels read back.
class GlFrame : public GlContext {
protected:
    explicit GlFrame(const Rect& windowRect = {0, 0, 64, 48})
        : windowRect_(windowRect) {}
    void SetUp() override {
        GlContext::SetUp();
        context->setWindow(window(windowRect_));
        context->beginFrame();
        ASSERT_TRUE(context->isReady());
        initAffineBasis3(flat, {}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    }
    void TearDown() override {
        if (context->frameDepth() > 0) context->endFrame(false);
        GlContext::TearDown();
    }
    Ref<RowImage> readBack() {
        DeviceSurface* surface = context->target()->currentRenderTarget();
        EXPECT_NE(surface, nullptr);
        if (!surface) return nullptr;
        Ref<RowImage> picture = createRowImageOfSize(surface->size(), bgra32Format);
        EXPECT_TRUE(surface->copyToImage(picture.get()));
        return picture;
    }

    AffineBasis3 flat;

private:
    Rect windowRect_;
};

} // namespace zt::test
