#pragma once
// A fresh backend with a Direct3D object and a windowed 64 x 32 device for each test, and helpers
// that make resources and read their pixels. The rules of the front hold on every backend, so
// their tests run on the recording null backend and on GL (DeviceTest, instantiated with
// D3D9_ON_EVERY_BACKEND); tests of the records run on the null one (NullDeviceTest), pixel tests
// on GL (GlDeviceTest). Each test releases what it made: the fixture checks that the device's count
// ends at 0 and that nothing of this layer lives on.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/d3d9/d3d9.h"
#include "host/d3d9/front/device.h"
#include "host/d3d9/front/surface.h"
#include "host/d3d9/front/texture.h"
#include "host/d3d9/gl/gl_backend.h"
#include "host/d3d9/gl/windows/headless_windows.h"
#include "host/d3d9/null/null_backend.h"

namespace host::test {

// A window handle the devices present to; none of these tests needs it to exist.
constexpr HWND deviceWindow = 0x5001;

inline D3DPRESENT_PARAMETERS windowedParameters(UINT width = 64, UINT height = 32,
                                                D3DSWAPEFFECT effect = D3DSWAPEFFECT_COPY) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = effect;
    p.Windowed = TRUE;
    p.hDeviceWindow = deviceWindow;
    return p;
}

constexpr DWORD deviceBehaviour =
    D3DCREATE_FPU_PRESERVE | D3DCREATE_MULTITHREADED | D3DCREATE_SOFTWARE_VERTEXPROCESSING;

// The bytes of a level as the front keeps them.
inline d3d9::PixelStore& levelOf(IDirect3DBaseTexture9* texture, UINT level) {
    return d3d9::frontObjectAs<d3d9::BaseTexture>(texture)->level(level);
}

inline d3d9::PixelStore& storeOf(IDirect3DSurface9* surface) {
    return d3d9::frontObjectAs<d3d9::Surface>(surface)->store();
}

// The bytes of a surface with what the device drew into it.
inline const d3d9::PixelStore& pixelsOf(IDirect3DSurface9* surface) {
    auto* s = d3d9::frontObjectAs<d3d9::Surface>(surface);
    std::lock_guard guard(s->device().lock());
    s->device().backend().readBack(s->store());
    return s->store();
}

// The 32-bit pixel at (x, y) of a level.
inline uint32_t pixel32(const d3d9::PixelStore& store, UINT x, UINT y, UINT z = 0) {
    uint32_t value;
    std::memcpy(&value, store.at(x, y, z), 4);
    return value;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

enum class BackendKind { null, gl };

class DeviceFixture : public ::testing::Test {
protected:
    virtual BackendKind kind() const = 0;

    void SetUp() override {
        if (kind() == BackendKind::null) {
            null = std::make_shared<d3d9::NullBackend>();
            setD3D9Backend(null);
        } else {
            windows = std::make_shared<d3d9::HeadlessWindows>();
            setD3D9Backend(std::make_shared<d3d9::GlBackend>(windows, glOptions));
        }
        ASSERT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &direct3d), D3D_OK);
        D3DPRESENT_PARAMETERS p = windowedParameters();
        // GL tests fail where no context can be made: they never skip.
        ASSERT_EQ(createDevice(p, &device), D3D_OK);
        if (null) log = null->lastDevice();
    }

    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (direct3d) {
            EXPECT_EQ(direct3d->Release(), 0u);
        }
        EXPECT_TRUE(liveD3D9Objects().empty()) << joined(liveD3D9Objects());
    }

    HRESULT createDevice(D3DPRESENT_PARAMETERS& p, IDirect3DDevice9Ex** made) {
        return direct3d->CreateDeviceEx(0, D3DDEVTYPE_HAL, deviceWindow, deviceBehaviour, &p, nullptr, made);
    }

    IDirect3DTexture9* texture(UINT width, UINT height, D3DPOOL pool, D3DFORMAT format = D3DFMT_A8R8G8B8,
                               UINT levels = 1, DWORD usage = 0) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, levels, usage, format, pool, &t), D3D_OK);
        return t;
    }

    IDirect3DSurface9* levelSurface(IDirect3DTexture9* t, UINT level = 0) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(t->GetSurfaceLevel(level, &s), D3D_OK);
        return s;
    }

    IDirect3DSurface9* backBuffer(IDirect3DDevice9Ex* of = nullptr) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ((of ? of : device)->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s), D3D_OK);
        return s;
    }

    IDirect3DSurface9* plainSurface(UINT width, UINT height, D3DPOOL pool, D3DFORMAT format = D3DFMT_X8R8G8B8) {
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(width, height, format, pool, &s), D3D_OK);
        return s;
    }

    // Set by a GL fixture's constructor to run its tests as another vendor's adapter.
    d3d9::GlBackendOptions glOptions;
    std::shared_ptr<d3d9::NullBackend> null;
    std::shared_ptr<d3d9::HeadlessWindows> windows;
    // The null device's records; null on GL.
    std::shared_ptr<d3d9::NullDeviceLog> log;
    IDirect3D9Ex* direct3d = nullptr;
    IDirect3DDevice9Ex* device = nullptr;
};

class NullDeviceTest : public DeviceFixture {
protected:
    BackendKind kind() const override { return BackendKind::null; }
};

class GlDeviceTest : public DeviceFixture {
protected:
    BackendKind kind() const override { return BackendKind::gl; }
};

class DeviceTest : public DeviceFixture, public ::testing::WithParamInterface<BackendKind> {
protected:
    BackendKind kind() const override { return GetParam(); }
};

inline std::string backendName(const ::testing::TestParamInfo<BackendKind>& info) {
    return info.param == BackendKind::null ? "Null" : "Gl";
}

} // namespace host::test

// Runs a suite derived from DeviceTest on every backend.
#define D3D9_ON_EVERY_BACKEND(suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Backends, suite,                                                                          \
                             ::testing::Values(::host::test::BackendKind::null, ::host::test::BackendKind::gl),        \
                             ::host::test::backendName)
