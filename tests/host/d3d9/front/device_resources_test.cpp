/*
 * Exercises which textures, volumes, vertex buffers and surfaces a Direct3D 9 device agrees to
 * create, how their bytes count against a video memory budget, and which copies between surfaces
 * it accepts. The parameterised tests repeat per backend, while the one about adapter formats
 * needs the null backend, whose adapter list it rewrites. Refusals are written as tables of
 * labelled cases that run in a loop and must give D3DERR_INVALIDCALL. Objects come from the
 * fixture's device and helpers, and the tests give their references back; the budget test relies
 * on that, as it ends by expecting usage to return to its starting value.
 */
#include <functional>

#include "host/d3d9/front/device.h"
#include "tests/host/d3d9/device_fixture.h"

namespace host::test {
namespace {

using ResourcesTest = NullDeviceTest;
// The empty subclass gives the TEST_P tests a suite of their own, separate from the TEST_F suite
// that is tied to the null backend.
class ResourceRules : public DeviceTest {};
D3D9_ON_EVERY_BACKEND(ResourceRules);

// Nearly every case takes a creation that would otherwise be ordinary and spoils one argument, so
// a wrong result points at one rule. The limits come from the device caps instead of constants,
// because they may differ between backends.
TEST_P(ResourceRules, RefusedCreations) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DVolumeTexture9* v = nullptr;
    IDirect3DVertexBuffer9* b = nullptr;
    IDirect3DSurface9* s = nullptr;
    D3DCAPS9 caps{};
    ASSERT_EQ(direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    auto tex = [&](UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
        // The arguments are copied because the returned lambda runs after this helper has
        // returned. The result pointer is captured by reference instead, so whatever a call stores
        // there is still visible after the loop.
        return [=, &t, this] { return device->CreateTexture(w, h, levels, usage, format, pool, &t); };
    };
    auto vol = [&](UINT w, UINT h, UINT d, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
        return [=, &v, this] { return device->CreateVolumeTexture(w, h, d, 1, usage, format, pool, &v); };
    };
    auto buf = [&](UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) {
        return [=, &b, this] { return device->CreateVertexBuffer(length, usage, fvf, pool, &b); };
    };
    struct Case {
        const char* call;
        std::function<HRESULT()> run;
    };
    // Some sizes sit just past a boundary. An 8 x 8 texture has four levels (8, 4, 2, 1), so
    // asking for five is one too many, and a D3DFVF_XYZ vertex is three floats, 12 bytes, which a
    // buffer of 8 cannot hold.
    const Case cases[] = {
        {"texture of width 0", tex(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)},
        {"texture wider than the adapter's limit",
         tex(caps.MaxTextureWidth + 1, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)},
        {"texture with more levels than its chain", tex(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)},
        {"dynamic texture", tex(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)},
        {"managed texture", tex(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)},
        {"scratch texture", tex(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH)},
        {"render target in system memory", tex(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM)},
        {"texture of an unknown format", tex(8, 8, 1, 0, D3DFMT_X1R5G5B5, D3DPOOL_DEFAULT)},
        {"L8 render target", tex(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L8, D3DPOOL_DEFAULT)},
        {"texture without a result", [&] { return device->CreateTexture(8, 8, 1, 0, 21, 0, nullptr); }},
        {"render-target volume", vol(4, 4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)},
        {"L8 volume", vol(4, 4, 4, 0, D3DFMT_L8, D3DPOOL_DEFAULT)},
        {"managed volume", vol(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED)},
        {"volume deeper than the limit", vol(4, 4, caps.MaxVolumeExtent + 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)},
        {"empty vertex buffer", buf(0, 0, 0, D3DPOOL_DEFAULT)},
        {"vertex buffer in system memory", buf(64, 0, 0, D3DPOOL_SYSTEMMEM)},
        {"dynamic vertex buffer", buf(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT)},
        {"vertex buffer smaller than a vertex", buf(8, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT)},
        {"vertex buffer of an unknown format", buf(64, 0, D3DFVF_XYZRHW, D3DPOOL_DEFAULT)},
        {"managed plain surface",
         [&] { return device->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &s); }},
        {"plain surface of an unknown format",
         [&] { return device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8, D3DPOOL_SYSTEMMEM, &s); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), D3DERR_INVALIDCALL) << c.call;
    // The cases share these four pointers, which start out null, so one check after the loop
    // covers them together.
    EXPECT_FALSE(t || v || b || s) << "refused creations answer no object";
}

TEST_F(ResourcesTest, FormatsFollowTheAdapter) {
    // The adapter list is replaced while the fixture's device already exists, so the refusal below
    // shows that creation follows the current list and not one remembered from when the device was
    // made.
    d3d9::NullAdapter adapter = d3d9::defaultNullAdapter();
    std::erase_if(adapter.formats, [](const d3d9::FormatSupport& f) { return f.format == D3DFMT_A16B16G16R16; });
    null->setAdapters({adapter});
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A16B16G16R16, D3DPOOL_DEFAULT, &t),
              D3DERR_INVALIDCALL);
    // A query about the same missing format answers D3DERR_NOTAVAILABLE, where creation answers
    // D3DERR_INVALIDCALL.
    EXPECT_EQ(direct3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16),
              D3DERR_NOTAVAILABLE);
    // A render target of a format still listed succeeds, which ties the refusal above to the
    // erased entry and not to the usage flag.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
    t->Release();
}

TEST_P(ResourceRules, BudgetRefusesVideoMemoryPastIt) {
    // The 64 x 32 back buffer of the fixture's device is already in.
    const uint64_t base = videoMemoryInUse();
    EXPECT_EQ(base, 64u * 32 * 4);
    // The budget has room for one 16 x 16 texture of 1024 bytes and 100 bytes more. Once that
    // texture exists, both an 8 x 8 texture (256 bytes) and a 200-byte buffer are too large.
    setVideoMemoryBudget(base + 16 * 16 * 4 + 100);
    IDirect3DTexture9* a = texture(16, 16, D3DPOOL_DEFAULT);
    EXPECT_EQ(videoMemoryInUse(), base + 1024);
    // Starting from a non-null value proves that the refused call itself writes null to the
    // result.
    IDirect3DTexture9* refused = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &refused), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(refused, nullptr);
    IDirect3DVertexBuffer9* buffer = nullptr;
    EXPECT_EQ(device->CreateVertexBuffer(200, 0, 0, D3DPOOL_DEFAULT, &buffer), D3DERR_OUTOFVIDEOMEMORY);
    // System memory is not counted.
    IDirect3DTexture9* system = texture(64, 64, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(videoMemoryInUse(), base + 1024);
    // Every level of a chain counts: 8 x 8 and 4 x 4 ... 1 x 1 of 4 bytes.
    a->Release();
    // A level count of 0 asks for the full chain, 85 texels or 340 bytes here. It fits because
    // releasing the first texture returned its 1024 bytes to the budget.
    IDirect3DTexture9* chain = texture(8, 8, D3DPOOL_DEFAULT, D3DFMT_A8R8G8B8, 0);
    EXPECT_EQ(videoMemoryInUse(), base + 4 * (64 + 16 + 4 + 1));
    // Swap chains count their buffers, FLIPEX one more than its back buffers.
    D3DPRESENT_PARAMETERS p = windowedParameters(8, 8, D3DSWAPEFFECT_FLIPEX);
    IDirect3DSwapChain9* flip = nullptr;
    setVideoMemoryBudget(noVideoMemoryBudget);
    ASSERT_EQ(device->CreateAdditionalSwapChain(&p, &flip), D3D_OK);
    // One back buffer and the extra one make two buffers of 8 x 8 x 4 = 256 bytes, 512 in total.
    EXPECT_EQ(videoMemoryInUse(), base + 4 * (64 + 16 + 4 + 1) + 2 * 8 * 8 * 4);
    flip->Release();
    // The budget is set again from the current usage, leaving 100 bytes, so a single 8 x 8 buffer
    // of 256 bytes is already refused.
    setVideoMemoryBudget(videoMemoryInUse() + 100);
    p = windowedParameters(8, 8);
    EXPECT_EQ(device->CreateAdditionalSwapChain(&p, &flip), D3DERR_OUTOFVIDEOMEMORY);
    // A reset past the budget leaves the device as it was.
    p = windowedParameters(128, 128);
    // The new buffer would take 128 x 128 x 4 = 65536 bytes. Even with the old buffer's 8192 bytes
    // given back, that is far beyond the 100 to spare.
    EXPECT_EQ(device->ResetEx(&p, nullptr), D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DSurface9* back = backBuffer();
    EXPECT_EQ(storeOf(back).width, 64u);
    back->Release();
    chain->Release();
    system->Release();
    // Usage back at the base shows that the releases returned their bytes and that none of the
    // refused calls left a charge behind.
    EXPECT_EQ(videoMemoryInUse(), base);
}

TEST_P(ResourceRules, RenderTargetDataReadsTargetsIntoSystemMemory) {
    // The rectangle covers the left half of the 64-pixel-wide target, so in the first row column
    // 31 is the last one coloured and column 32 still holds zero.
    D3DRECT left{0, 0, 32, 32};
    ASSERT_EQ(device->Clear(1, &left, D3DCLEAR_TARGET, 0xFF102030, 1, 0), D3D_OK);
    IDirect3DSurface9* back = backBuffer();
    IDirect3DSurface9* copy = plainSurface(64, 32, D3DPOOL_SYSTEMMEM);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto* row = static_cast<uint32_t*>(locked.pBits);
    EXPECT_EQ(row[31], 0xFF102030u);
    EXPECT_EQ(row[32], 0u);
    // The copy serves again as a destination in the table below, so it is unlocked first and a
    // held lock cannot be what refuses those calls.
    ASSERT_EQ(copy->UnlockRect(), D3D_OK);

    // Size and format suit the copy, which leaves the missing render-target usage as the reason
    // for the refusal.
    IDirect3DTexture9* plain = texture(64, 32, D3DPOOL_DEFAULT, D3DFMT_X8R8G8B8);
    IDirect3DSurface9* plainLevel = levelSurface(plain);
    IDirect3DSurface9* video = plainSurface(64, 32, D3DPOOL_DEFAULT);
    IDirect3DSurface9* small = plainSurface(32, 32, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* argb = plainSurface(64, 32, D3DPOOL_SYSTEMMEM, D3DFMT_A8R8G8B8);
    struct Case {
        const char* name;
        IDirect3DSurface9* source;
        IDirect3DSurface9* dest;
    };
    const Case cases[] = {
        {"a level of a plain texture", plainLevel, copy},
        {"into video memory", back, video},
        {"into another size", back, small},
        {"into another format", back, argb},
        {"without a source", nullptr, copy},
    };
    for (const Case& c : cases) EXPECT_EQ(device->GetRenderTargetData(c.source, c.dest), D3DERR_INVALIDCALL) << c.name;
    for (IUnknown* o : std::initializer_list<IUnknown*>{back, copy, plain, plainLevel, video, small, argb})
        o->Release();
}

TEST_P(ResourceRules, StretchRectCopiesBetweenVideoMemorySurfaces) {
    IDirect3DTexture9* target = texture(4, 4, D3DPOOL_DEFAULT, D3DFMT_A16B16G16R16, 1, D3DUSAGE_RENDERTARGET);
    IDirect3DSurface9* level = levelSurface(target);
    // Clear works on the bound render target, so the level has to be bound before its corner can
    // be coloured. The back buffer is bound again afterwards.
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    D3DRECT corner{0, 0, 2, 2};
    ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0x80FF0000, 1, 0), D3D_OK);
    IDirect3DSurface9* back = backBuffer();
    ASSERT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    // 4 x 4 to 8 x 8 by nearest neighbour, converting 16 bits a channel to 8.
    RECT to{8, 8, 16, 16};
    ASSERT_EQ(device->StretchRect(level, nullptr, back, &to, D3DTEXF_NONE), D3D_OK);
    const d3d9::PixelStore& b = pixelsOf(back);
    // At twice the size, destination x reads source (x - 8) / 2. Columns 8 and 11 read source
    // columns 0 and 1, inside the coloured corner, column 12 reads column 2 outside it, and column
    // 7 lies left of the destination rectangle.
    EXPECT_EQ(pixel32(b, 8, 8), 0x80FF0000u);
    EXPECT_EQ(pixel32(b, 11, 11), 0x80FF0000u);
    EXPECT_EQ(pixel32(b, 12, 11), 0u);
    EXPECT_EQ(pixel32(b, 7, 8), 0u);
    // The log is absent on backends that record nothing, where the pixels above are the whole
    // check.
    if (log) {
        ASSERT_EQ(log->stretches.size(), 1u);
        EXPECT_EQ(log->stretches[0].destRect, to);
        // A null source rectangle is recorded as the full 4 x 4 surface.
        EXPECT_EQ(log->stretches[0].sourceRect, (RECT{0, 0, 4, 4}));
    }

    IDirect3DTexture9* plain = texture(4, 4, D3DPOOL_DEFAULT);
    IDirect3DSurface9* plainLevel = levelSurface(plain);
    IDirect3DSurface9* system = plainSurface(4, 4, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* video = plainSurface(4, 4, D3DPOOL_DEFAULT);
    // The first rectangle is one pixel wider than its 4 x 4 source. The other two share the square
    // from 4 to 8 in both directions, which makes a copy within one surface overlap itself.
    const RECT outside{0, 0, 5, 4}, a{0, 0, 8, 8}, b2{4, 4, 12, 12};
    struct Case {
        const char* name;
        IDirect3DSurface9* source;
        const RECT* sourceRect;
        IDirect3DSurface9* dest;
        const RECT* destRect;
        D3DTEXTUREFILTERTYPE filter;
    };
    const Case cases[] = {
        {"from a plain texture's level", plainLevel, nullptr, back, nullptr, D3DTEXF_NONE},
        {"into a plain texture's level", level, nullptr, plainLevel, nullptr, D3DTEXF_NONE},
        {"from system memory", system, nullptr, back, nullptr, D3DTEXF_NONE},
        {"a rectangle past the source", level, &outside, back, nullptr, D3DTEXF_NONE},
        {"overlapping within one surface", back, &a, back, &b2, D3DTEXF_NONE},
        {"an anisotropic stretch", level, nullptr, back, nullptr, D3DTEXF_ANISOTROPIC},
        {"without a destination", level, nullptr, nullptr, nullptr, D3DTEXF_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device->StretchRect(c.source, c.sourceRect, c.dest, c.destRect, c.filter), D3DERR_INVALIDCALL)
            << c.name;
    // A plain surface in video memory takes a copy.
    EXPECT_EQ(device->StretchRect(level, nullptr, video, nullptr, D3DTEXF_POINT), D3D_OK);
    for (IUnknown* o : std::initializer_list<IUnknown*>{target, level, back, plain, plainLevel, system, video})
        o->Release();
}

} // namespace
} // namespace host::test
