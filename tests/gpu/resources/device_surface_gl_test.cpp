// Device surfaces over the GL backend, headless through EGL: pixels a device drew, read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "host/d3d9/gl/gl_backend.h"
#include "imaging/pictures/pixel_format.h"
#include "tests/gpu/target/target_fixture.h"

namespace zt {
namespace {

using namespace host;

// Runs device surface code on a GL backend. The base SetUp runs first, then the GL backend is
// installed, and only then is the device made, so that the device is created on GL.
class GlDeviceSurfaces : public test::TargetTest {
protected:
    void SetUp() override {
        test::TargetTest::SetUp();
        // Fails where no GL context can be made: it never skips.
        setD3D9Backend(std::make_shared<d3d9::GlBackend>());
        makeDevice();
    }
};

TEST_F(GlDeviceSurfaces, AClearedRenderTargetReadsBackThroughCopyToImage) {
    ViewportSubject* subject = window({0, 0, 32, 24});
    WindowSwapChain* chain = target(subject);
    ASSERT_NE(chain, nullptr);
    DeviceTexture* texture = chain->createTexture(textureKindPremultipliedTarget, 12, 10, false);
    ASSERT_NE(texture, nullptr);
    DeviceSurface* level = texture->surfaceLevel(0);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(chain->setRenderTarget(level));
    const Rect all{0, 0, 12, 10};
    const Rect corner{8, 6, 12, 10};
    // The full clear comes first and the corner clear second, so the later colour must win in the
    // overlap. Right and bottom are exclusive: {8, 6, 12, 10} covers columns 8 to 11 and rows 6 to
    // 9.
    ASSERT_TRUE(chain->clear(&all, 1, 0xFF2080C0, 1, clearTargetFlag));
    ASSERT_TRUE(chain->clear(&corner, 1, 0x80402010, 1, clearTargetFlag));
    Ref<RowImage> picture = createRowImage(12, 10, bgra32Format);
    ASSERT_TRUE(level->copyToImage(picture.get()));
    // Compares the four bytes one by one and accepts a difference of up to 2 in each, so 0x80
    // matches 0x7E but not 0x7D.
    const auto near = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_PRED2(near, picture->row32(0)[0], 0xFF2080C0u);
    // Pixel (7, 5) is the diagonal neighbour just outside the corner rectangle; (8, 6) and (11, 9)
    // below are its first and last pixels. An offset or flipped read-back would break one of them.
    EXPECT_PRED2(near, picture->row32(5)[7], 0xFF2080C0u);
    EXPECT_PRED2(near, picture->row32(9)[11], 0x80402010u);
    EXPECT_PRED2(near, picture->row32(6)[8], 0x80402010u);
    texture->free();
    chain->free();
}

} // namespace
} // namespace zt
