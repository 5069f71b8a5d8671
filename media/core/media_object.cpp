/*
 * Supplies the shared parts of a media object: the owned list made on demand, a default pixel
 * format name and the teardown.
 */
#include "media/core/media_object.h"

#include <utility>

#include "media/media_texts.h"

namespace zt {

ObjectList* MediaObject::ownedObjects() {
    if (!ownedObjects_) ownedObjects_ = Ref<ObjectList>::adopt(new ObjectList);
    return ownedObjects_.get();
}

String MediaObject::pixelFormatName() const {
    return mediaTexts::basePixelFormatName;
}

void MediaObject::teardown() {
    // An object whose list was never made skips this block.
    if (Ref<ObjectList> list = std::move(ownedObjects_)) {
        list->clearSafely();
        // What the items' teardowns added meanwhile.
        list->clear();
    }
    RefCountedObject::teardown();
}

} // namespace zt
