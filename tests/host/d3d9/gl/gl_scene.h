#pragma once
// Drawing through the GL device and reading the result back as the program would: textures filled
// in system memory and copied with UpdateTexture, quads from a vertex buffer, targets read with
// GetRenderTargetData. Colours are compared channel by channel within a tolerance, against
// references the tests compute on the CPU.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "host/d3d9/null/pixel_codec.h"
#include "tests/host/d3d9/device_fixture.h"

namespace host::test {

// Vertex with a position, a diffuse colour and one coordinate set.
struct TexturedVertex {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD texturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A colour as floats from 0 to 1.
struct Rgba {
    float a, r, g, b;
};

inline Rgba rgbaOf(D3DCOLOR c) {
    return {(c >> 24) / 255.0f, (c >> 16 & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, (c & 0xFF) / 255.0f};
}

inline D3DCOLOR colorOf(const Rgba& c) {
    auto channel = [](float v) { return static_cast<D3DCOLOR>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// Whether every channel of two colours lies within the tolerance.
inline bool near(D3DCOLOR a, D3DCOLOR b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

// The quad over the whole viewport as a strip: top-left, top-right, bottom-left, bottom-right,
// coordinates from (u0, v0) at the top left to (u1, v1) at the bottom right.
inline std::vector<TexturedVertex> viewportQuad(D3DCOLOR diffuse, float u0 = 0, float v0 = 0, float u1 = 1,
                                                float v1 = 1) {
    return {{-1, 1, 0, diffuse, u0, v0},
            {1, 1, 0, diffuse, u1, v0},
            {-1, -1, 0, diffuse, u0, v1},
            {1, -1, 0, diffuse, u1, v1}};
}

class GlScene : public GlDeviceTest {
protected:
    void TearDown() override {
        device->SetStreamSource(0, nullptr, 0, 0);
        for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
        device->SetPixelShader(nullptr);
        IDirect3DSurface9* back = backBuffer();
        device->SetRenderTarget(0, back);
        back->Release();
        for (IUnknown* o : made_) o->Release();
        GlDeviceTest::TearDown();
    }

    // Keeps an object to release at the end of the test.
    template <typename T> T* keep(T* object) {
        made_.push_back(object);
        return object;
    }

    // A texture in video memory of the given format and size, each texel of each level written from
    // its colour (0xAARRGGBB, converted to the format as the null backend's codec does) through a
    // system-memory copy.
    IDirect3DTexture9* filledTexture(D3DFORMAT format, UINT width, UINT height,
                                     const std::function<D3DCOLOR(UINT x, UINT y, UINT level)>& texel,
                                     UINT levels = 1) {
        IDirect3DTexture9* staging = texture(width, height, D3DPOOL_SYSTEMMEM, format, levels);
        IDirect3DTexture9* video = keep(texture(width, height, D3DPOOL_DEFAULT, format, levels));
        for (UINT level = 0; level < staging->GetLevelCount(); ++level) {
            d3d9::PixelStore& s = levelOf(staging, level);
            for (UINT y = 0; y < s.height; ++y)
                for (UINT x = 0; x < s.width; ++x)
                    d3d9::writePixel(format, d3d9::channelsOf(texel(x, y, level)), s.at(x, y));
        }
        EXPECT_EQ(device->UpdateTexture(staging, video), D3D_OK);
        staging->Release();
        return video;
    }

    // A render-target texture's level, made the device's target and cleared to a colour.
    IDirect3DSurface9* target(UINT width, UINT height, D3DCOLOR clear, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* t = keep(texture(width, height, D3DPOOL_DEFAULT, format, 1, D3DUSAGE_RENDERTARGET));
        IDirect3DSurface9* level = keep(levelSurface(t));
        EXPECT_EQ(device->SetRenderTarget(0, level), D3D_OK);
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1, 0), D3D_OK);
        return level;
    }

    // Draws vertices from a new buffer with the device's current states.
    HRESULT draw(const std::vector<TexturedVertex>& vertices, D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP) {
        return drawVertices(vertices, texturedFvf, type);
    }
    // The same with vertices of any layout in the given format.
    template <typename Vertex>
    HRESULT drawVertices(const std::vector<Vertex>& vertices, DWORD fvf, D3DPRIMITIVETYPE type = D3DPT_TRIANGLESTRIP) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
        EXPECT_EQ(device->CreateVertexBuffer(bytes, 0, fvf, D3DPOOL_DEFAULT, &buffer), D3D_OK);
        keep(buffer);
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), bytes);
        EXPECT_EQ(buffer->Unlock(), D3D_OK);
        EXPECT_EQ(device->SetFVF(fvf), D3D_OK);
        EXPECT_EQ(device->SetStreamSource(0, buffer, 0, sizeof(Vertex)), D3D_OK);
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        const UINT primitives = type == D3DPT_TRIANGLESTRIP ? static_cast<UINT>(vertices.size()) - 2
                                                            : static_cast<UINT>(vertices.size()) / 3;
        HRESULT result = device->DrawPrimitive(type, 0, primitives);
        EXPECT_EQ(device->EndScene(), D3D_OK);
        return result;
    }

    // The plain states of the pixel tests: no lighting, no culling, point sampling at stage 0.
    void plainStates() {
        EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
        EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    }

    // A target's pixels as 0xAARRGGBB, top row first, read through GetRenderTargetData.
    std::vector<D3DCOLOR> read(IDirect3DSurface9* surface) {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy),
                  D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
        std::vector<D3DCOLOR> pixels;
        const d3d9::PixelStore& s = storeOf(copy);
        for (UINT y = 0; y < s.height; ++y)
            for (UINT x = 0; x < s.width; ++x) {
                d3d9::Channels c = d3d9::readPixel(s.format, s.at(x, y));
                auto narrow = [](uint16_t v) { return static_cast<D3DCOLOR>((v * 255u + 0x7FFF) / 0xFFFF); };
                pixels.push_back(narrow(c.a) << 24 | narrow(c.r) << 16 | narrow(c.g) << 8 | narrow(c.b));
            }
        copy->Release();
        return pixels;
    }

private:
    std::vector<IUnknown*> made_;
};

} // namespace host::test
