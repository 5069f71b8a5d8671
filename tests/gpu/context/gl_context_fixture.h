#pragma once
// A render context over the GL backend. It fails where no GL context can be made: it never skips.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/core/ref.h"
#include "gpu/context/render_context.h"
#include "gpu/device/graphics_device.h"
#include "host/d3d9/gl/gl_backend.h"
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

} // namespace zt::test
