/*
 * Works out sizes and lists the formats on offer. Row pitch is computed in one place and used by
 * both pixelBytes and makePixelStore, so the two agree on a level's layout. Functions here mostly
 * signal refusal with 0 or null instead of an error code, and callers have to test for it.
 */
#include "host/d3d9/front/formats.h"

#include <algorithm>
#include <bit>
#include <new>

#include "host/d3d9/d3d9_constants.h"
#include "host/d3d9/front/object.h"

namespace host::d3d9 {

UINT bytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R5G6B5:
        return 2;
    case D3DFMT_L8:
        return 1;
    case D3DFMT_A16B16G16R16:
        return 8;
    // A 0 here also makes the pitch 0, so makePixelStore does not turn down an unknown format by
    // itself; the format has to be checked beforehand.
    default:
        return 0;
    }
}

const std::vector<FormatSupport>& offeredFormats() {
    // Built once, on the first call, so the returned reference stays valid afterwards.
    static const std::vector<FormatSupport> formats = [] {
        std::vector<FormatSupport> list;
        for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_L8, D3DFMT_R5G6B5, D3DFMT_A16B16G16R16}) {
            list.push_back({D3DRTYPE_TEXTURE, 0, f});
            list.push_back({D3DRTYPE_SURFACE, 0, f});
        }
        for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A16B16G16R16})
            list.push_back({D3DRTYPE_TEXTURE, D3DUSAGE_RENDERTARGET, f});
        list.push_back({D3DRTYPE_VOLUMETEXTURE, 0, D3DFMT_A8R8G8B8});
        return list;
    }();
    return formats;
}

// Usage must match exactly, not as a mask: D3DUSAGE_RENDERTARGET together with another bit matches
// no entry.
bool offersFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
    return std::any_of(offeredFormats().begin(), offeredFormats().end(), [&](const FormatSupport& s) {
        return s.type == type && s.usage == usage && s.format == format;
    });
}

// Halves once per level, rounding down and stopping at 1: a side of 5 gives 5, 2, 1, 1. The test
// on 32 avoids an undefined shift.
UINT levelSide(UINT side, UINT level) {
    return level >= 32 ? 1 : std::max(side >> level, 1u);
}

// The bit width of the longest side is the number of halvings down to 1, counting the start: 256
// gives 9 levels, 5 gives 3. The 1u keeps the answer at least 1.
UINT fullChainLevels(UINT width, UINT height, UINT depth) {
    return static_cast<UINT>(std::bit_width(std::max({width, height, depth, 1u})));
}

namespace {

// Rounds the row up to a multiple of rowAlignment. Width is widened first so that the product does
// not wrap at 32 bits.
uint64_t rowPitchOf(D3DFORMAT format, UINT width) {
    return (static_cast<uint64_t>(width) * bytesPerPixel(format) + rowAlignment - 1) / rowAlignment * rowAlignment;
}

} // namespace

uint64_t pixelBytes(D3DFORMAT format, UINT width, UINT height, UINT depth) {
    uint64_t slice = rowPitchOf(format, width) * height;
    // Only one slice has to fit in 32 bits; the total over all depths may be larger.
    return slice > UINT32_MAX ? 0 : slice * depth;
}

std::unique_ptr<PixelStore> makePixelStore(D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT width, UINT height,
                                           UINT depth) {
    auto store = std::make_unique<PixelStore>();
    // Stores draw from the same counter as objects, so no store shares a number with an object.
    store->serial = nextSerial();
    store->format = format;
    store->usage = usage;
    store->pool = pool;
    store->width = width;
    store->height = height;
    store->depth = depth;
    store->bytesPerPixel = bytesPerPixel(format);
    uint64_t pitch = rowPitchOf(format, width);
    uint64_t slice = pitch * height;
    // Must precede the narrowing below. For a nonzero height the pitch is no larger than the
    // slice, so this one test covers both.
    if (slice > UINT32_MAX) return nullptr;
    store->rowPitch = static_cast<UINT>(pitch);
    store->slicePitch = static_cast<UINT>(slice);
    try {
        store->bytes.assign(static_cast<std::size_t>(slice * depth), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return store;
}

UINT fvfStride(DWORD fvf) {
    constexpr DWORD known = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;
    // Other position kinds, such as transformed vertices, carry bits outside the known set and are
    // refused here.
    if ((fvf & ~known) || !(fvf & D3DFVF_XYZ)) return 0;
    UINT textureSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but Direct3D has 8 texture coordinate sets.
    if (textureSets > 8) return 0;
    // Three floats of position. With a diffuse colour and one texture set the stride is 12 + 4 + 8
    // = 24.
    UINT stride = 12;
    if (fvf & D3DFVF_NORMAL) stride += 12;
    if (fvf & D3DFVF_DIFFUSE) stride += 4;
    if (fvf & D3DFVF_SPECULAR) stride += 4;
    return stride + 8 * textureSets;
}

UINT verticesOf(D3DPRIMITIVETYPE type, UINT count) {
    // The upper limit keeps the largest product below, 3 * 0x3FFFFFFF, within 32 bits.
    if (count == 0 || count > 0x3FFFFFFF) return 0;
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return 2 * count;
    case D3DPT_LINESTRIP:
        // Each line after the first reuses the previous end point, so 10 lines take 11 vertices.
        return count + 1;
    case D3DPT_TRIANGLELIST:
        return 3 * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2;
    default:
        return 0;
    }
}

} // namespace host::d3d9
