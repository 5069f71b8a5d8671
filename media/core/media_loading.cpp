/*
 * Opens a medium through two installable hooks: the name filter can refuse it, the factory builds
 * it, and the registry then records its info.
 */
#include "media/core/media_loading.h"

#include "media/core/media_registry.h"

namespace zt {

MediaFactory mediaFactory = nullptr;
MediaNameFilter mediaNameFilter = nullptr;

Ref<MediaObject> openMediaObject(Stream* stream, bool ownsStream, const String& name, bool hardwareWanted,
                                 bool threadsWanted) {
    if (!mediaFactory || (mediaNameFilter && !mediaNameFilter(name))) {
        if (ownsStream) RefCountedObject::free(stream);
        return nullptr;
    }
    Ref<MediaObject> object = mediaFactory(stream, ownsStream, name, hardwareWanted, threadsWanted);
    // A null object is returned as it is, without leaving an entry behind.
    if (object) registerMediaName(mediaRegistryKey(name), object->info());
    return object;
}

} // namespace zt
