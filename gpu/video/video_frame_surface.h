#pragma once
// VideoFrameSurface: the GPU side of decoded video frames. A decoder thread locks its planes,
// writes a frame and unlocks them under the surface's lock while the main thread draws it. It
// holds three L8 planes (YUV 4:2:0) when the device runs pixel shaders and samples luminance
// textures, else one A8R8G8B8 texture when its owner asked for colour, else one R5G6B5 texture
// that the writer fills with grey. Planes are locked past the picture's right and bottom edges
// (up to 8 pixels, or to the next power of two) and unlocking repeats the last column and row
// there, so that filtering at the edges repeats the last pixels.
//
// A lost device may free the plane textures on the main thread while a decoder holds a plane:
// the release cannot take the surface's lock (the device teardown holds the resource mutex,
// which the surface takes inside its lock), so the locked device texture is kept alive by the
// lock itself, and unlocking a plane whose texture was released meanwhile gives the picture up
// and answers false. Every release of a plane's device texture raises the surface's flag (at its
// next operation under its lock): the frame must be written again. A draw brings a dirty plane up
// to date and gives its staging texture back, so a lock first does that itself: while a plane is
// locked its texture is never dirty, and no draw takes the staging texture being written.
#include <array>
#include <atomic>
#include <cstdint>

#include "foundation/core/ref.h"
#include "gpu/resources/device_texture.h"
#include "media/core/media_surface.h"

namespace zt {

class RenderContext;
class VideoPlaneTexture;

class VideoFrameSurface : public MediaSurface {
public:
    using DestroyedCallback = void (*)(void* data, VideoFrameSurface* surface);

    static Ref<VideoFrameSurface> create(RenderContext* context, int32_t width, int32_t height, bool rgb32);

    // The plane's memory over (0, 0, padded width, padded height), or half of each for U and V;
    // null when the plane does not exist, has no device texture or the device refused the lock.
    Ref<RowImage> lockPlane(PlaneKind kind) override;
    // Pads the planes of kinds 0..2 and unlocks; false when the unlock failed or the plane's
    // device texture was released while it was locked. Either way the lock is given back.
    bool unlockPlane(PlaneKind kind, RowImage* image) override;
    // Brings each texture's device side up to date with the frame just written.
    void commit() override;
    // Waits until no plane is locked, then gives up the textures and forgets the callback.
    void detach();
    // Called once with the surface when it is destroyed.
    void setOnDestroyed(DestroyedCallback callback, void* data);

    // Null where the layout has no such plane (and after detach).
    VideoPlaneTexture* plane(PlaneKind kind) const;
    int32_t paddedWidth() const { return paddedWidth_; }
    int32_t paddedHeight() const { return paddedHeight_; }
    // Planes locked and not yet unlocked.
    int32_t writeDepth();

    // From a plane texture whose device texture went, on any thread, under any lock.
    void planeReleased() { planesReleased_.store(true, std::memory_order_release); }

protected:
    void teardown() override;

private:
    VideoFrameSurface(int32_t width, int32_t height);
    // Under the lock: turns a release reported meanwhile into the surface's flag.
    void takeReleases();
    void releaseTextures();

    // Under the resource mutex: unlocks the plane's open lock and forgets it; false when the
    // unlock failed or the plane's device texture was released meanwhile.
    bool closeLock(PlaneKind kind);

    // An open lock: the plane's device texture and the staging texture whose level was locked,
    // kept alive by the lock so that a release meanwhile frees neither them nor the memory.
    struct LockedPlane {
        Ref<DeviceTexture> texture;
        Ref<DeviceTexture> staging;
        Ref<BorrowedRowImage> image;
    };

    std::array<Ref<VideoPlaneTexture>, 5> planes_;
    std::array<LockedPlane, 5> locked_;
    int32_t writeDepth_ = 0;
    int32_t paddedWidth_ = 0;
    int32_t paddedHeight_ = 0;
    DestroyedCallback onDestroyed_ = nullptr;
    void* onDestroyedData_ = nullptr;
    std::atomic<bool> planesReleased_{false};
};

// min(next power of two, side + 8): how far a plane is locked past the picture.
int32_t paddedSide(int32_t side);

} // namespace zt
