// The device's resources: creation under the pool, usage, format and budget rules, and the copies
// between them (UpdateTexture, GetRenderTargetData, StretchRect).
#include <algorithm>
#include <cstring>

#include "host/d3d9/front/device.h"
#include "host/d3d9/front/faults.h"
#include "host/d3d9/front/formats.h"
#include "host/d3d9/front/surface.h"
#include "host/d3d9/front/texture.h"
#include "host/d3d9/front/vertex_buffer.h"

namespace host::d3d9 {

namespace {

// Bytes of every level of a chain.
uint64_t chainBytes(D3DFORMAT format, UINT width, UINT height, UINT depth, UINT levels) {
    // Summed in 64 bits so that a large chain is not cut short before it is charged to video
    // memory.
    uint64_t total = 0;
    for (UINT i = 0; i < levels; ++i)
        total += pixelBytes(format, levelSide(width, i), levelSide(height, i), levelSide(depth, i));
    return total;
}

// Copies a box of one level into the same place of another of the same format and size.
void copyBox(const PixelStore& from, PixelStore& to, const D3DBOX& box) {
    // One row's bytes; a box from 2 to 6 at 4 bytes a pixel gives 16. Right, Bottom and Back are
    // exclusive, and the box must lie inside both levels because nothing here checks it. Rows are
    // copied one by one, each addressed through at(), so the two stores need not lay out their
    // rows alike.
    std::size_t rowBytes = static_cast<std::size_t>(box.Right - box.Left) * from.bytesPerPixel;
    for (UINT z = box.Front; z < box.Back; ++z)
        for (UINT y = box.Top; y < box.Bottom; ++y)
            std::memcpy(to.at(box.Left, y, z), from.at(box.Left, y, z), rowBytes);
}

// Hands a made object out once its video memory (0 bytes in system memory) and its contents could
// be had; otherwise lets it go and answers D3DERR_OUTOFVIDEOMEMORY.
template <typename T, typename Interface, typename Fill>
HRESULT handOut(const std::shared_ptr<T>& made, uint64_t videoBytes, Fill fill, Interface** out) {
    // The order matters: memory is taken first, and fill runs only when that succeeded or nothing
    // had to be taken. Contents are therefore never allocated for an object that is over budget.
    if ((videoBytes && !made->memory().take(videoBytes)) || !fill()) {
        // The caller's pointer is not touched on this path; the create methods have already set it
        // to null.
        made->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    // Registered only now, when the object has its contents and is certain to be handed out.
    registerObject(made);
    *out = made.get();
    return D3D_OK;
}

// Whether a rectangle is not empty and lies within the store. The casts keep their values, since
// left is at least 0 and right is greater than left, and likewise for top and bottom. The right
// edge is exclusive: on a store 64 wide, 64 passes and 65 does not.
bool rectInside(const RECT& r, const PixelStore& store) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<UINT>(r.right) <= store.width && static_cast<UINT>(r.bottom) <= store.height;
}

// Edges are exclusive, so rectangles that only touch do not overlap: 0 to 10 and 10 to 20 share no
// column.
bool overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (HRESULT fault = injectedFault("CreateTexture")) return fault;
    if (!width || !height || width > facts_.caps.MaxTextureWidth || height > facts_.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    // Zero levels asks for the full chain, and it is replaced before the upper limit is tested and
    // before the size is worked out, so both see the real count.
    UINT full = fullChainLevels(width, height);
    if (levels == 0) levels = full;
    if (levels > full || (usage & ~D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // System memory holds textures to copy from, never ones drawn into.
    if (pool != D3DPOOL_DEFAULT && (pool != D3DPOOL_SYSTEMMEM || usage)) return D3DERR_INVALIDCALL;
    if (!bytesPerPixel(format) || !supports(usage, D3DRTYPE_TEXTURE, format)) return D3DERR_INVALIDCALL;
    // The texture is made without its levels. They are added by the fill step inside handOut,
    // after the video memory has been granted.
    auto made = makeCounted<Texture>(self(), usage, pool, format);
    // Zero for system memory, which makes handOut skip the budget altogether.
    uint64_t videoBytes = pool == D3DPOOL_DEFAULT ? chainBytes(format, width, height, 1, levels) : 0;
    return handOut(
        made, videoBytes, [&] { return made->makeLevels(width, height, levels); }, texture);
}

HRESULT Device::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DVolumeTexture9** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (HRESULT fault = injectedFault("CreateVolumeTexture")) return fault;
    // A single limit covers all three sides, unlike the separate width and height limits of flat
    // textures.
    UINT extent = facts_.caps.MaxVolumeExtent;
    if (!width || !height || !depth || width > extent || height > extent || depth > extent) return D3DERR_INVALIDCALL;
    UINT full = fullChainLevels(width, height, depth);
    if (levels == 0) levels = full;
    // No usage flag is accepted, so a volume texture cannot be made as a render target.
    if (levels > full || usage || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM)) return D3DERR_INVALIDCALL;
    if (!bytesPerPixel(format) || !supports(0, D3DRTYPE_VOLUMETEXTURE, format)) return D3DERR_INVALIDCALL;
    auto made = makeCounted<VolumeTexture>(self(), pool, format);
    // The real depth is passed here, where CreateTexture passes 1, so the depth of each level
    // counts towards the budget.
    uint64_t videoBytes = pool == D3DPOOL_DEFAULT ? chainBytes(format, width, height, depth, levels) : 0;
    return handOut(
        made, videoBytes, [&] { return made->makeLevels(width, height, depth, levels); }, texture);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** vertexBuffer) {
    if (!vertexBuffer) return D3DERR_INVALIDCALL;
    *vertexBuffer = nullptr;
    if (HRESULT fault = injectedFault("CreateVertexBuffer")) return fault;
    if (!length || (usage & ~D3DUSAGE_WRITEONLY) || pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // A buffer of a vertex format holds at least one vertex.
    if (fvf && (!fvfStride(fvf) || length < fvfStride(fvf))) return D3DERR_INVALIDCALL;
    // The length in bytes is itself the charge against video memory. The fill step has nothing to
    // do because the constructor was already given the length.
    return handOut(
        makeCounted<VertexBuffer>(self(), length, fvf), length, [] { return true; }, vertexBuffer);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (HRESULT fault = injectedFault("CreateOffscreenPlainSurface")) return fault;
    if (!width || !height || width > facts_.caps.MaxTextureWidth || height > facts_.caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    if ((pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM) || !bytesPerPixel(format) ||
        !supports(0, D3DRTYPE_SURFACE, format))
        return D3DERR_INVALIDCALL;
    auto made = makeCounted<Surface>(self(), nullptr, nullptr, nullptr, 0);
    uint64_t videoBytes = pool == D3DPOOL_DEFAULT ? pixelBytes(format, width, height) : 0;
    // The store is created only once memory has been granted. A null store makes the step answer
    // false, and handOut then releases the surface and reports D3DERR_OUTOFVIDEOMEMORY.
    auto fill = [&] {
        std::shared_ptr<PixelStore> store = makePixelStore(format, 0, pool, width, height);
        made->setStore(store);
        return store != nullptr;
    };
    return handOut(made, videoBytes, fill, surface);
}

// Copies the changed parts of a system memory texture into a video memory one of the same type and
// format. Everything is checked before the first byte is copied, so a refused call leaves both
// textures and the source's dirty record as they were.
HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* sourceTexture, IDirect3DBaseTexture9* destinationTexture) {
    if (HRESULT fault = injectedFault("UpdateTexture")) return fault;
    auto* source = frontObjectAs<BaseTexture>(sourceTexture);
    auto* dest = frontObjectAs<BaseTexture>(destinationTexture);
    if (!source || !dest || source->owner() != this || dest->owner() != this) return D3DERR_INVALIDCALL;
    if (source->type() != dest->type() || source->pool() != D3DPOOL_SYSTEMMEM || dest->pool() != D3DPOOL_DEFAULT ||
        source->format() != dest->format())
        return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    // The destination's levels are the source's smallest ones, matched from the smallest up.
    UINT sourceLevels = source->levelCount();
    UINT destLevels = dest->levelCount();
    if (destLevels > sourceLevels) return D3DERR_INVALIDCALL;
    // With 5 source levels and 3 destination levels, 2 are skipped: source level 2 fills
    // destination level 0, and source level 4 fills level 2.
    UINT skipped = sourceLevels - destLevels;
    for (UINT i = 0; i < destLevels; ++i) {
        const PixelStore& from = source->level(i + skipped);
        const PixelStore& to = dest->level(i);
        // Equal level counts are not enough; each pair must match in size, because copyBox uses
        // the same coordinates on both sides.
        if (from.width != to.width || from.height != to.height || from.depth != to.depth) return D3DERR_INVALIDCALL;
    }
    if (source->anyLevelLocked() || dest->anyLevelLocked()) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < destLevels; ++i) {
        PixelStore& from = source->level(i + skipped);
        PixelStore& to = dest->level(i);
        // The dirty areas are asked for in the coordinates of this source level, not of the
        // destination's index. A level without any is skipped and keeps its version.
        std::vector<D3DBOX> boxes = source->dirty().atLevel(i + skipped, from.width, from.height, from.depth);
        if (boxes.empty()) continue;
        // A render target may have been drawn into by the backend, so its pixels are fetched
        // before the copy. Otherwise the parts outside the dirty boxes could be out of date in the
        // store that is then marked as new.
        if (to.usage & D3DUSAGE_RENDERTARGET) backend_->readBack(to);
        D3DBOX changed = boxes.front();
        for (const D3DBOX& box : boxes) {
            copyBox(from, to, box);
            // Grows one box around all the copied ones: spans 0 to 4 and 10 to 12 give 0 to 12, so
            // it may include pixels that did not change. The values follow the field order of
            // D3DBOX, with Front and Back last.
            changed = {std::min(changed.Left, box.Left),   std::min(changed.Top, box.Top),
                       std::max(changed.Right, box.Right), std::max(changed.Bottom, box.Bottom),
                       std::min(changed.Front, box.Front), std::max(changed.Back, box.Back)};
        }
        ++to.version;
        // Ties the box to the version it led to. GetRenderTargetData raises only the version,
        // which leaves the two numbers different.
        to.changedVersion = to.version;
        to.changed = changed;
    }
    // Cleared once, after all levels, since each level reads the same record. The record belongs
    // to the source, so a later update from it into another texture copies only what was marked
    // dirty after this point.
    source->dirty().clear();
    return D3D_OK;
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) {
    if (HRESULT fault = injectedFault("GetRenderTargetData")) return fault;
    auto* source = frontObjectAs<Surface>(renderTarget);
    auto* dest = frontObjectAs<Surface>(destSurface);
    if (!source || !dest || source->owner() != this || dest->owner() != this) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    PixelStore& from = source->store();
    PixelStore& to = dest->store();
    // This is a plain copy, with no scaling or conversion, so format and size must match exactly,
    // and the destination must be unlocked system memory.
    if (!source->isRenderTarget() || to.pool != D3DPOOL_SYSTEMMEM || from.format != to.format ||
        from.width != to.width || from.height != to.height || dest->locked())
        return D3DERR_INVALIDCALL;
    // Must come before the copy: it brings the backend's drawing into the store that copyBox
    // reads.
    backend_->readBack(from);
    copyBox(from, to, {0, 0, from.width, from.height, 0, 1});
    ++to.version;
    return D3D_OK;
}

HRESULT Device::StretchRect(IDirect3DSurface9* sourceSurface, const RECT* sourceRect, IDirect3DSurface9* destSurface,
                            const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    if (HRESULT fault = injectedFault("StretchRect")) return fault;
    auto* source = frontObjectAs<Surface>(sourceSurface);
    auto* dest = frontObjectAs<Surface>(destSurface);
    if (!source || !dest || source->owner() != this || dest->owner() != this) return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    std::lock_guard guard(lock_);
    PixelStore& from = source->store();
    PixelStore& to = dest->store();
    // Both in video memory; levels of plain textures are neither source nor destination.
    auto usable = [](Surface& s) { return s.store().pool == D3DPOOL_DEFAULT && (s.isRenderTarget() || s.isPlain()); };
    if (!usable(*source) || !usable(*dest) || source->locked() || dest->locked()) return D3DERR_INVALIDCALL;
    // A null rectangle stands for the whole surface. It is filled in before the checks, so both
    // cases pass through the same bounds test.
    RECT fromRect =
        sourceRect ? *sourceRect : RECT{0, 0, static_cast<LONG>(from.width), static_cast<LONG>(from.height)};
    RECT toRect = destRect ? *destRect : RECT{0, 0, static_cast<LONG>(to.width), static_cast<LONG>(to.height)};
    if (!rectInside(fromRect, from) || !rectInside(toRect, to)) return D3DERR_INVALIDCALL;
    // Copying within one surface is allowed as long as the two areas share no pixel.
    if (source == dest && overlap(fromRect, toRect)) return D3DERR_INVALIDCALL;
    return backend_->stretchRect(from, fromRect, to, toRect, filter);
}

} // namespace host::d3d9
