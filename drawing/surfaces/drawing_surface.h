#pragma once
// DrawingSurface: what a painter draws on. A rectangle of a native target (a window or a device
// context) with a 24-bit software back buffer, the damage rectangle that collects what the
// current frame repaints, and the pixel operations the painter needs. The base keeps the frame
// bookkeeping and draws into the back buffer; subclasses make the back buffer and copy it to
// their target, and accelerated ones replace the drawing as well.
#include <cstdint>

#include "drawing/color/color.h"
#include "drawing/geometry/rectangles.h"
#include "drawing/surfaces/draw_transform.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/pixel_format.h"
#include "imaging/pictures/row_image.h"

namespace zt {

// A request to copy rect of the back buffer to the native target that targetHandle names.
class BlitRequest : public RefCountedObject {
public:
    static Ref<BlitRequest> create(void* targetHandle, const Rect& rect);
    void* targetHandle() const { return targetHandle_; }
    const Rect& rect() const { return rect_; }
    void setTargetHandle(void* handle) { targetHandle_ = handle; }
    void setRect(const Rect& rect) { rect_ = rect; }

protected:
    BlitRequest(void* targetHandle, const Rect& rect)
        : targetHandle_(targetHandle)
        , rect_(rect) {}

private:
    void* targetHandle_;
    Rect rect_;
};

class DrawingSurface : public RefCountedObject {
public:
    // Whether drawing happens off the processor; the software surface answers false.
    virtual bool isAccelerated() const;
    // Follows the native target to a new place or size; the back buffer is made anew unless both
    // stay the same (it is then kept with its pixels). True when anything changed.
    virtual bool resize(void* handle, const Rect& rect);
    // Unites rect into the damage (an empty rect changes nothing) and answers the damage.
    virtual Rect addDamage(const Rect& rect);
    virtual void beginFrame();
    // rect in surface coordinates: an opaque colour is stored, a transparent one draws nothing,
    // any other is blended channel by channel at its alpha.
    virtual void fillRect(const Rect& rect, Color color);
    // Draws the picture where transform puts it, inside clip and the damage. A scaled transform
    // draws the picture resized to the rounded diagonal terms (moved, never mirrored, by negative
    // ones) and keeps the resized copy in the transform's cache for the next frame.
    virtual void drawImage(ImageHandle* image, const Rect& clip, DrawTransform& transform);
    // The frame's damage, which starts empty again.
    virtual Rect endFrame();
    // Copies request's rect of the back buffer to the target it names; true when copied. The base
    // has no target and answers false.
    virtual bool blit(BlitRequest* request);

    void setTarget(void* handle, const Rect& rect);
    // (targetOrigin, targetOrigin + size).
    Rect bounds() const;
    PixelPoint targetOrigin() const { return targetOrigin_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    void* targetHandle() const { return targetHandle_; }
    const Rect& damage() const { return damage_; }
    // Null while the size is empty.
    RowImage* backBuffer() const { return backBuffer_.get(); }

protected:
    DrawingSurface() = default;
    // A back buffer of the size in bgr24Format or rgb24Format.
    virtual Ref<RowImage> createBackBuffer(int32_t width, int32_t height) = 0;
    void teardown() override;

private:
    PixelPoint targetOrigin_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    void* targetHandle_ = nullptr;
    Rect damage_;
    Ref<RowImage> backBuffer_;
};

// The 32-bit format with the same colour bytes as a back-buffer format (bgra32 for bgr24, rgba32
// for rgb24); any other format is an assertion.
PixelFormat* alphaTwinFormat(PixelFormat* format);

} // namespace zt
