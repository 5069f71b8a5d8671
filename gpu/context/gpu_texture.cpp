/*
 * Makes a device texture when it is first asked for and fills it from drawn contents. setSize()
 * and setKind() record the shape and drop the old texture; deviceTexture() later makes a new one
 * and has upload() draw it. The texture pointer and uploaded_ carry this state, so a release leads
 * to a new make and fill at the next request. Render-target kinds are not uploaded; when video
 * memory runs out for them, plain and luminance textures of the same context are released to make
 * room, at once on the main thread or through a request that makeRoom() can serve.
 */
#include "gpu/context/gpu_texture.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/containers/bits.h"
#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/threads/thread.h"
#include "gpu/context/downsample_half.h"
#include "gpu/device/device_manager.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/batch_vertex.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/target/window_swap_chain.h"
#include "imaging/pictures/pixel_format.h"

namespace zt {

int32_t textureSideFor(int32_t side) {
    // A side of 0 stays 0, which deviceTexture() takes as nothing to make.
    if (side <= 0) return 0;
    return std::max(static_cast<int32_t>(nextPowerOfTwo(static_cast<uint32_t>(side))), minTextureSide);
}

GpuTexture::GpuTexture(RenderContext* owner)
    : RenderContextObject(owner) {
    ZT_ASSERT(owner, "GPU texture without context");
}

Ref<GpuTexture> GpuTexture::create(RenderContext* owner) {
    ZT_ASSERT(owner, "GPU texture without context");
    return joined(Ref<GpuTexture>::adopt(new GpuTexture(owner)));
}

void GpuTexture::teardown() {
    releaseDevice();
    RenderContextObject::teardown();
}

bool GpuTexture::holdsDevice(const RefCountedObject* object) const {
    return object && object == deviceTexture_;
}

void GpuTexture::releaseDevice() {
    uploaded_ = false;
    // The pointer is cleared before the object is freed, so code that runs during the free and
    // asks holdsDevice() no longer finds it.
    RefCountedObject::free(std::exchange(deviceTexture_, nullptr));
}

void GpuTexture::setSize(ImageSize size) {
    // An unchanged size keeps the device texture and its contents.
    if (size.width == contentWidth_ && size.height == contentHeight_) return;
    releaseDevice();
    contentWidth_ = size.width;
    contentHeight_ = size.height;
    textureWidth_ = textureSideFor(size.width);
    textureHeight_ = textureSideFor(size.height);
    reciprocalWidth_ = textureWidth_ > 0 ? 1.0 / textureWidth_ : emptyTextureSideReciprocal;
    reciprocalHeight_ = textureHeight_ > 0 ? 1.0 / textureHeight_ : emptyTextureSideReciprocal;
}

void GpuTexture::setKind(uint8_t kind) {
    // Unlike setSize(), this releases even when the kind stays the same.
    releaseDevice();
    kind_ = kind;
}

void GpuTexture::setPremultipliedAlpha(bool premultiplied) {
    premultiplied_ = premultiplied;
    if (deviceTexture_) deviceTexture_->premultiplied = premultiplied;
}

void GpuTexture::setMipmapped(bool mipmapped) {
    if (mipmapped == mipmapped_) return;
    // A texture made without levels must be made again to get them; one that had them once keeps
    // what it has.
    if (uploaded_ && !mipmapOnceRequested_) releaseDevice();
    if (mipmapped) mipmapOnceRequested_ = true;
    mipmapped_ = mipmapped;
}

void GpuTexture::scaleTextureCoordinates(BatchVertex& vertex, float u, float v, int32_t slot) const {
    ZT_ASSERT(slot >= 0 && slot < batchVertexCoordinateSets, "texture coordinate slot out of range");
    // u and v are in texture pixels and are divided by the texture's side, not the content's: in a
    // texture 128 wide, u = 100 becomes 0.78125.
    vertex.uv[slot][0] = static_cast<float>(u * reciprocalWidth_);
    vertex.uv[slot][1] = static_cast<float>(v * reciprocalHeight_);
}

void GpuTexture::syncDeviceTexture() {
    if (DeviceTexture* texture = deviceTexture()) texture->update();
}

void GpuTexture::drawContents(RowImage* image) {
    (void)image;
}

DeviceTexture* GpuTexture::deviceTexture() {
    if (!deviceTexture_ && textureWidth_ > 0 && textureHeight_ > 0) {
        // From the readiness to the end of the make: the main thread neither releases nor
        // replaces the target meanwhile, also while decoder threads ask here.
        GlobalMutexGuard guard(deviceResourceMutex);
        // Nothing has changed at this point, so the next call simply tries again.
        if (!context_ || !context_->isReady()) return nullptr;
        deviceTexture_ = makeDeviceTexture(context_->target());
        uploaded_ = false;
        if (deviceTexture_) {
            deviceTexture_->premultiplied = premultiplied_;
            deviceTexture_->releaseHandler = deviceReleaseHandler();
        }
    }
    // Also reached with an existing texture whose last upload failed to lock a level.
    if (deviceTexture_ && !uploaded_) upload();
    return deviceTexture_;
}

DeviceTexture* GpuTexture::makeDeviceTexture(WindowSwapChain* target) {
    // Only contents that fill the texture have levels that fit inside it.
    const bool mips = mipmapped_ && contentWidth_ >= textureWidth_ && contentHeight_ >= textureHeight_;
    DeviceResultClass result = DeviceResultClass::ok;
    DeviceTexture* made = target->createTexture(kind_, textureWidth_, textureHeight_, mips, &result);
    const bool renderTarget = kind_ == textureKindTarget || kind_ == textureKindPremultipliedTarget;
    if (!renderTarget) return made;
    currentLogger()->logInts(targetTextureLog, {kind_, textureWidth_, textureHeight_, made ? 1 : 0}, u"");
    // Only a shortage of video memory is worth evicting for; after other failures the caller gets
    // null.
    if (made || result != DeviceResultClass::outOfVideoMemory) return made;
    const TextureRoomRequest wanted{kind_, textureWidth_, textureHeight_, mips};
    if (isMainThread()) return makeAfterEvictions(context_, target, wanted);
    // The main thread may be drawing the textures that would go: it evicts them at its next
    // frame start, and the next attempt here finds the room.
    context_->requestTextureRoom(wanted);
    return nullptr;
}

DeviceTexture* GpuTexture::makeAfterEvictions(RenderContext* context, WindowSwapChain* target,
                                              const TextureRoomRequest& wanted) {
    // The shared references keep the candidates alive while their device textures go. Target kinds
    // are left out because upload() does not redraw them, while a plain or luminance texture is
    // drawn again when next asked for.
    std::vector<Ref<GpuTexture>> candidates;
    for (const Ref<RenderContextObject>& object : context->objectSnapshot()) {
        auto* texture = dynamic_cast<GpuTexture*>(object.get());
        if (texture && (texture->kind_ == textureKindPlain || texture->kind_ == textureKindLuminance))
            candidates.push_back(Ref<GpuTexture>::share(texture));
    }
    const auto count = static_cast<int64_t>(candidates.size());
    currentLogger()->logInts(evictionCandidatesLog, {count}, u"");
    DeviceTexture* made = nullptr;
    int64_t bound = 1;
    for (int32_t pass = 1; !made && count > bound; ++pass, bound *= evictionBase) {
        // Each pass releases the upper half of those still untouched, working down from the end of
        // the snapshot: of 8 candidates the first pass takes 7 to 4 and the second 3 and 2. The
        // make is retried after each pass, so no more go than the halving needs.
        const int64_t from = (count >> (pass - 1)) - 1;
        const int64_t downTo = count >> pass;
        for (int64_t i = from; i >= downTo; --i) candidates[static_cast<std::size_t>(i)]->releaseDevice();
        // A lost device took the target: nothing more to make room on.
        if (context->target() != target) break;
        made = target->createTexture(wanted.kind, wanted.width, wanted.height, wanted.mipmapped);
        currentLogger()->logInts(evictionPassLog, {from, downTo, pass, made ? 1 : 0}, u"");
    }
    return made;
}

void GpuTexture::makeRoom(RenderContext* context, const TextureRoomRequest& request) {
    ZT_ASSERT(isMainThread(), "texture room made off the main thread");
    if (!context->isReady()) return;
    // The reference keeps the swap chain alive through the evictions, where the context may drop
    // it; its address then stays valid for the comparison there.
    const Ref<WindowSwapChain> target = Ref<WindowSwapChain>::share(context->target());
    DeviceResultClass result = DeviceResultClass::ok;
    DeviceTexture* made =
        target->createTexture(request.kind, request.width, request.height, request.mipmapped, &result);
    if (!made && result == DeviceResultClass::outOfVideoMemory)
        made = makeAfterEvictions(context, target.get(), request);
    // The texture was made only to prove that the room exists. Freeing it leaves that room for the
    // thread that asked.
    RefCountedObject::free(made);
}

bool GpuTexture::lockLevelRect(const Rect& rect, Ref<BorrowedRowImage>& image, int32_t level) {
    image.reset();
    if (!deviceTexture_) return false;
    Rect clipped;
    // The rectangle is clipped and flipped against the full texture size whatever the level, so
    // callers must place a smaller level's rectangle to suit.
    if (!intersectRect(clipped, rect, {0, 0, textureWidth_, textureHeight_})) return false;
    // The rectangle measures y upward from the bottom edge.
    const Rect flipped{clipped.left, textureHeight_ - clipped.bottom, clipped.right, textureHeight_ - clipped.top};
    DeviceSurface* surface = deviceTexture_->surfaceLevel(level);
    if (!surface) return false;
    image = surface->lockRect(flipped, false);
    return static_cast<bool>(image);
}

void GpuTexture::upload() {
    if (uploaded_) return;
    // Set before drawing, so that a deviceTexture() call made from within drawContents() does not
    // start a second upload.
    uploaded_ = true;
    if (isRenderTargetKind(kind_) || !deviceTexture_) return;
    const uint32_t levels = deviceTexture_->levelCount();
    ZT_ASSERT(levels <= static_cast<uint32_t>(maxUploadLevels), "texture with more levels than an upload fills");
    const int32_t w = contentWidth_;
    const int32_t h = contentHeight_;
    std::vector<std::pair<DeviceSurface*, Ref<BorrowedRowImage>>> locked;
    Ref<RowImage> above;
    for (int32_t n = 0; n < static_cast<int32_t>(levels); ++n) {
        // Anchored at h so that the flip in lockLevelRect() lands on the level's first rows: with
        // content and texture 256 high, level 2 asks for 192 to 256 and locks rows 0 to 64. The
        // limits keep at least one row and one column when the shift reaches 0.
        const Rect rect{0, std::min(h - (h >> n), h - 1), std::max(w >> n, 1), h};
        Ref<BorrowedRowImage> image;
        if (!lockLevelRect(rect, image, n)) {
            // The next deviceTexture() call then uploads again; the levels locked so far are still
            // unlocked below.
            uploaded_ = false;
            break;
        }
        locked.emplace_back(deviceTexture_->surfaceLevel(n), image);
        Ref<RowImage> level = image;
        if (premultiplied_) {
            ZT_ASSERT(image->format()->bitsPerPixel() == 32, "premultiplied texture level not of 32 bits per pixel");
            // A second view of the same locked pixels, labelled premultiplied. Every level gets
            // the same label, as downsampleBitmapHalf() requires equal formats.
            level = BorrowedRowImage::create(image->size(), bgra32PremultipliedFormat,
                                             std::vector<uint8_t*>(image->rows(), image->rows() + image->height()),
                                             image->rowStride(), image.get(), true);
        }
        if (n == 0)
            drawContents(level.get());
        else
            downsampleBitmapHalf(above.get(), level.get());
        // Levels stay locked until the loop ends because each is read to build the next.
        above = level;
    }
    above.reset();
    for (auto it = locked.rbegin(); it != locked.rend(); ++it) it->first->unlockRect(it->second);
}

} // namespace zt
