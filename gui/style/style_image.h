#pragma once
// StyleImage: one picture of a style at one size, an entry of its renderer's size-keyed cache,
// shared by reference count among the controls that show it. The entry unlinks itself from its
// renderer's cache when its last reference goes.
#include <cstdint>

#include "drawing/geometry/rectangles.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "imaging/loading/image_loader.h"
#include "imaging/pictures/image.h"

namespace zt {

class BoxRenderer;

class StyleImage : public RefCountedObject {
public:
    // size (width, height) with bounds (0, 0, width, height); no renderer, no picture yet.
    static Ref<StyleImage> create(int32_t width, int32_t height);

    // Not referenced: the renderer outlives its entries.
    BoxRenderer* renderer() const { return renderer_; }
    StyleImage* chainNext() const { return chainNext_; }
    ImageSize size() const { return size_; }
    const Rect& bounds() const { return bounds_; }
    // The rendered picture, null until it is made; released with the entry.
    ImageHandle* image() const { return image_.get(); }
    void setImage(Ref<ImageHandle> image) { image_ = std::move(image); }
    // Hit tests may use the bounds alone.
    bool rectangularHit() const { return rectangularHit_; }
    void setRectangularHit(bool rectangular) { rectangularHit_ = rectangular; }

protected:
    StyleImage() = default;
    void teardown() override;

private:
    friend class BoxRenderer;

    BoxRenderer* renderer_ = nullptr;
    StyleImage* chainNext_ = nullptr;
    ImageSize size_;
    Rect bounds_;
    Ref<ImageHandle> image_;
    bool rectangularHit_ = false;
};

} // namespace zt
