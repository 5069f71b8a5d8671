/*
 * Makes entries that belong to no chain yet, and unlinks them as they die.
 */
#include "gui/style/style_image.h"

#include "gui/style/box_renderer.h"

namespace zt {

Ref<StyleImage> StyleImage::create(int32_t width, int32_t height) {
    auto entry = Ref<StyleImage>::adopt(new StyleImage);
    entry->size_ = {width, height};
    entry->bounds_ = {0, 0, width, height};
    return entry;
}

void StyleImage::teardown() {
    image_.reset();
    // Null when the renderer went first or never linked it.
    if (renderer_) renderer_->unlink(this);
    RefCountedObject::teardown();
}

} // namespace zt
