#pragma once
// MediaObject: the frame source that the media factories make (video, animated pictures). It
// makes a frame current by index and writes it into a surface or a 32-bit picture; the objects
// on its owned list live as long as it does.
#include <cstdint>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/ref_counted_object.h"
#include "foundation/core/types.h"
#include "imaging/pictures/row_image.h"
#include "media/core/media_info.h"
#include "media/core/media_surface.h"

namespace zt {

class MediaObject : public RefCountedObject {
public:
    // Made on first use; the list takes over the references it is handed.
    ObjectList* ownedObjects();
    const MediaInfo& info() const { return info_; }

    // Makes frame index the current one; false when there is none.
    virtual bool seekToFrame(int32_t index) = 0;
    // Writes the current frame into the surface.
    virtual bool readFramePlanes(MediaSurface* surface) = 0;
    virtual bool usesHardwareDecoding() const { return false; }
    // Writes the current frame into a 32-bit picture.
    virtual bool readFrameBitmap(RowImage* bitmap) = 0;
    virtual String pixelFormatName() const;

protected:
    MediaObject() = default;
    // Clears the owned list with its items taken out first, so that an item's teardown that
    // reaches the list again finds it empty.
    void teardown() override;

    MediaInfo info_;

private:
    Ref<ObjectList> ownedObjects_;
};

} // namespace zt
