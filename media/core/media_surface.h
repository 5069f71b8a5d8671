#pragma once
// MediaSurface: the frame target that decoders write into, plane by plane, under the lock it
// shares with the thread that shows it (the video frame surface derives from it). A frame goes
// either into three 8-bit planes of YUV 4:2:0, into one 32-bit BGRA plane when the owner asked
// for colour, or into one 16-bit grey plane when the device can show neither.
#include <cstdint>

#include "foundation/core/ref.h"
#include "foundation/threads/worker_object.h"
#include "imaging/pictures/row_image.h"

namespace zt {

enum class PlaneKind : int32_t { y = 0, u = 1, v = 2, grey565 = 3, bgra32 = 4 };

class MediaSurface : public WorkerObject {
public:
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // The one 32-bit plane is what the surface holds.
    bool rgb32() const { return rgb32_; }
    // The one 16-bit grey plane is what the surface holds (unless rgb32).
    bool greyFallback() const { return greyFallback_; }

    // A picture over the plane's memory, at least the plane's size (the luma and the 16- and
    // 32-bit planes the surface's, each chroma plane half of it rounded down); null when the
    // plane cannot be written now. Each locked plane is handed back to unlockPlane.
    virtual Ref<RowImage> lockPlane(PlaneKind kind) = 0;
    virtual bool unlockPlane(PlaneKind kind, RowImage* image) = 0;
    // The frame just written becomes the one shown.
    virtual void commit() = 0;

protected:
    MediaSurface(int32_t width, int32_t height)
        : width_(width)
        , height_(height) {}
    void setPlaneLayout(bool rgb32, bool greyFallback) {
        rgb32_ = rgb32;
        greyFallback_ = greyFallback;
    }

private:
    int32_t width_;
    int32_t height_;
    bool rgb32_ = false;
    bool greyFallback_ = false;
};

} // namespace zt
