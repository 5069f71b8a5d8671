/*
 * Creates and tracks the Direct3D objects of one window and takes them apart in a fixed order.
 * Creation runs under deviceResourceMutex and enters each new texture in a list that does not own
 * it; staging textures also circulate through chains guarded by poolLock_. Where both locks are
 * needed, the device mutex is taken first. Teardown restores a full-screen window, detaches the
 * listed objects, frees the pooled textures and then releases the device if it is still held.
 */
#include "gpu/target/render_device.h"

#include "foundation/core/assert.h"
#include "foundation/logging/logging.h"
#include "foundation/threads/thread.h"
#include "gpu/device/device_manager.h"
#include "gpu/device/graphics_device.h"
#include "gpu/device/interface_release_request.h"
#include "gpu/gpu_constants.h"
#include "gpu/resources/device_surface.h"
#include "gpu/resources/device_texture.h"
#include "gpu/resources/device_volume_texture.h"
#include "gpu/resources/texture_keys.h"
#include "gpu/target/window_placement_memo.h"
#include "gpu/target/window_swap_chain.h"
#include "platform/loop/application.h"
#include "platform/windows/viewport_subject.h"

namespace zt {

void callReleaseHandler(const ReleaseHandler& handler, RefCountedObject* object) {
    if (handler) handler.function(handler.data, object);
}

// The object registers itself here, which is how of() finds it later.
RenderDevice::RenderDevice(GraphicsDevice* graphics, ViewportSubject* subject)
    : window(subject)
    , graphicsDevice(graphics)
    , poolLock_(new CriticalSection) {
    window->attachedObjects()->add(this);
}

RenderDevice* RenderDevice::of(ViewportSubject* window) {
    ObjectList* attached = window->attachedObjects();
    for (int32_t i = 0; i < attached->count(); ++i)
        if (auto* device = dynamic_cast<RenderDevice*>(attached->get(i))) return device;
    return nullptr;
}

void RenderDevice::restoreFullScreenWindow() {
    const WindowPlacementMemo* memo = WindowPlacementMemo::of(window);
    // Without a memo the window's current rectangle is used, which leaves the window where it is.
    const Rect rect = memo ? memo->rect : window->rectangle();
    currentLogger()->logRect(windowRestoreLog, rect, u"");
    const host::HWND handle = window->windowHandle();
    // Taking the pointer out makes this the one place that disposes of the device: the release at
    // the end of teardown then finds null.
    host::IDirect3DDevice9Ex* handed = std::exchange(device, nullptr);
    if (postFromOtherThreads && !isMainThread() && application) {
        // The device must die on the main thread, which puts the window back afterwards.
        currentLogger()->log(deviceHandOverLog);
        // The request carries the device, handle and rectangle themselves, so it does not depend
        // on this object, which may be gone when the message is handled.
        application->post(deviceRequestMessageId,
                          new InterfaceReleaseRequest(handed, static_cast<int32_t>(handle), rect));
        return;
    }
    // The release comes before the move, the same order as on the posted path.
    if (handed) handed->Release();
    setWindowPlacementRect(handle, rect, false);
}

void RenderDevice::teardown() {
    // Lets go of every item, last first: its render-device link cleared, then its handler called.
    const auto dropAll = [](auto& items) {
        // The list is emptied before the handlers run, so one that frees its object cannot disturb
        // this loop. With the link already null, a target's own teardown skips its render-device
        // part and does not restore the window a second time.
        const auto dropped = std::exchange(items, {});
        for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
            (*it)->renderDevice_ = nullptr;
            callReleaseHandler((*it)->releaseHandler, *it);
        }
    };
    {
        GlobalMutexGuard guard(deviceResourceMutex);
        // This must precede dropping the targets, because the first of them tells whether the
        // window is full screen.
        if (!targets.empty() && targets.front()->fullScreenWindow) restoreFullScreenWindow();
        dropAll(targets);
        // Staging textures still attached to a texture go back to the pool first, so that the loop
        // over the pool below frees them too. Volume textures share this list and are passed over
        // by the cast.
        for (DeviceObject* object : textures)
            if (auto* texture = dynamic_cast<DeviceTexture*>(object)) releaseStagingTexture(texture->staging);
        dropAll(textures);
        dropAll(vertexBuffers);
        dropAll(shaders);
    }
    {
        CriticalSectionGuard guard(*poolLock_);
        for (DeviceTexture*& head : stagingPool_) {
            // The head moves on before the spare is freed, since its next link cannot be read
            // afterwards.
            while (DeviceTexture* spare = head) {
                head = spare->next;
                spare->next = nullptr;
                spare->free();
            }
        }
        stagingPool_.clear();
    }
    // The lock can go only now that the guard above has left its scope.
    RefCountedObject::free(std::exchange(poolLock_, nullptr));
    if (device) device->Release();
    device = nullptr;
    RefCountedObject::teardown();
}

DeviceTexture* RenderDevice::createTexture(uint8_t kind, int32_t width, int32_t height, bool mipmapped, bool staging,
                                           DeviceResultClass* resultClass) {
    GlobalMutexGuard guard(deviceResourceMutex);
    if (!device) return nullptr;
    auto* texture = new DeviceTexture;
    texture->mipmapped = mipmapped;
    texture->width = width;
    texture->height = height;
    const TextureKindFormat made =
        textureKindFormat(kind, mipmapped, staging, anisotropicFiltering, graphicsDevice->a16b16g16r16Supported);
    host::IDirect3DTexture9* d3dTexture = nullptr;
    uint8_t lost = 0;
    const DeviceResultClass result =
        classifyDeviceResult(device->CreateTexture(static_cast<host::UINT>(width), static_cast<host::UINT>(height),
                                                   made.levels, made.usage, made.format, made.pool, &d3dTexture),
                             lost);
    // Set for success and for a refusal by Direct3D; the early return without a device leaves the
    // caller's value as it was.
    if (resultClass) *resultClass = result;
    if (result != DeviceResultClass::ok) {
        currentLogger()->logInts(textureFailedLog, {kind, width, height}, u"");
        if (d3dTexture) d3dTexture->Release();
        texture->free();
        return nullptr;
    }
    texture->texture = d3dTexture;
    texture->pool = made.pool;
    texture->kind = kind;
    // Link and list entry are made only after success, so a failed texture is freed without having
    // been listed.
    texture->renderDevice_ = this;
    textures.push_back(texture);
    return texture;
}

DeviceVolumeTexture* RenderDevice::createVolumeTexture(int32_t width, int32_t height, int32_t depth, bool staging) {
    GlobalMutexGuard guard(deviceResourceMutex);
    if (!device) return nullptr;
    // Staging volumes live in system memory but are not pooled: each call creates a new one.
    const host::D3DPOOL pool = staging ? host::D3DPOOL_SYSTEMMEM : host::D3DPOOL_DEFAULT;
    host::IDirect3DVolumeTexture9* volume = nullptr;
    uint8_t lost = 0;
    if (classifyDeviceResult(
            device->CreateVolumeTexture(static_cast<host::UINT>(width), static_cast<host::UINT>(height),
                                        static_cast<host::UINT>(depth), 1, 0, host::D3DFMT_A8R8G8B8, pool, &volume),
            lost) != DeviceResultClass::ok) {
        if (volume) volume->Release();
        return nullptr;
    }
    auto* texture = new DeviceVolumeTexture;
    texture->volume = volume;
    texture->pool = pool;
    texture->width = width;
    texture->height = height;
    texture->depth = depth;
    texture->renderDevice_ = this;
    textures.push_back(texture);
    return texture;
}

DeviceTexture* RenderDevice::acquireStagingTexture(uint8_t kind, int32_t width, int32_t height, bool mipmapped) {
    {
        CriticalSectionGuard guard(*poolLock_);
        const auto key = static_cast<std::size_t>(textureKeyNumber(kind, width, height, mipmapped));
        // The first request sizes the table for the full number of keys, with null for an empty
        // chain.
        if (key >= stagingPool_.size()) stagingPool_.resize(static_cast<std::size_t>(textureKeyCount()), nullptr);
        if (DeviceTexture* spare = stagingPool_[key]) {
            stagingPool_[key] = spare->next;
            spare->next = nullptr;
            return spare;
        }
    }
    // The pool lock is released by now. Teardown takes the device mutex and then the pool lock, so
    // creating a texture with the pool lock held would nest them the other way round and could
    // deadlock.
    return createTexture(kind, width, height, mipmapped, true);
}

void RenderDevice::releaseStagingTexture(DeviceTexture*& texture) {
    // Teardown passes the staging field of each texture, which may be null.
    if (!texture) return;
    CriticalSectionGuard guard(*poolLock_);
    const auto key =
        static_cast<std::size_t>(textureKeyNumber(texture->kind, texture->width, texture->height, texture->mipmapped));
    ZT_ASSERT(key < stagingPool_.size(), "staging texture of a key the pool never gave out");
    // Chains work last in, first out: after returning A and then B the chain is B, A, and the next
    // request for that key gets B. The texture keeps its old pixels.
    texture->next = stagingPool_[key];
    stagingPool_[key] = texture;
    texture = nullptr;
}

int32_t RenderDevice::spareStagingTextures(int32_t keyNumber) {
    CriticalSectionGuard guard(*poolLock_);
    int32_t count = 0;
    // A key outside the table, as before the first staging request, counts as zero spares.
    if (keyNumber >= 0 && static_cast<std::size_t>(keyNumber) < stagingPool_.size())
        for (DeviceTexture* t = stagingPool_[static_cast<std::size_t>(keyNumber)]; t; t = t->next) ++count;
    return count;
}

bool RenderDevice::readBackSurface(RenderTargetSurface* source, DeviceSurface*& copy) {
    copy = nullptr;
    GlobalMutexGuard guard(deviceResourceMutex);
    if (!device || !source || !source->surface()) return false;
    // GetRenderTargetData needs a destination of the same size and format, so both are taken from
    // the source's description.
    host::D3DSURFACE_DESC desc{};
    if (!source->classify(source->surface()->GetDesc(&desc))) return false;
    host::IDirect3DSurface9* plain = nullptr;
    if (!source->classify(
            device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, host::D3DPOOL_SYSTEMMEM, &plain)))
        return false;
    // The surface is wrapped before the pixels are fetched; when the fetch fails, freeing the
    // wrapper sets copy back to null.
    copy = new DeviceSurface(this, nullptr, 0, plain);
    if (source->classify(device->GetRenderTargetData(source->surface(), plain))) return true;
    RefCountedObject::free(std::exchange(copy, nullptr));
    return false;
}

} // namespace zt
