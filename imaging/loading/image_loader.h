#pragma once
// The one entry through which picture files are opened: a stream and an optional file name go to
// the registered loaders in registration order (only those listing the name's extension when it
// has one); the first that recognises the data gives an ImageSource, and the caller gets an
// ImageHandle on it.
#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/containers/object_list.h"
#include "foundation/core/ref.h"
#include "foundation/core/types.h"
#include "foundation/streams/stream.h"
#include "imaging/loading/image_source.h"

namespace zt {

// Reads from the stream's position. A loader that does not recognise the data puts the position
// back and returns null. One that accepts returns a new source holding its own references (to
// the stream too, when it decodes lazily). ownsStream says that the caller gives the stream up
// with the call. The setup goes on to the DecodedImageSource it makes.
using ImageLoader = Ref<ImageSource> (*)(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);

// Appends a loader with its extension patterns ("*.png", "png" and " .png" all mean ".png"; a
// lone "*" matches no extension).
void registerImageLoader(ImageLoader loader, const std::vector<String>& patterns);
// The same, placed in front of the first entry of successor (appended when successor has none):
// for a loader of a library that starts after the loaders it must come before.
void registerImageLoaderBefore(ImageLoader loader, const std::vector<String>& patterns, ImageLoader successor);
// The pattern as the registry keeps it.
String normalizeImagePattern(const String& pattern);

Ref<ImageSource> findImageLoader(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup);

// What loading gives: a handle holding one reference to its source.
class ImageHandle : public RefCountedObject {
public:
    static Ref<ImageHandle> create(ImageSource* source);
    ImageSource* source() const { return source_.get(); }
    const ImageInfo& info() const { return info_; }
    // The full-size picture, owned by the source's cache.
    Image* bitmap() { return source_->level(0, nullptr, nullptr); }
    // Objects freed with the handle (the list takes over the references it is handed).
    ObjectList* ownedObjects();
    Ref<ImageHandle> duplicate() { return create(source_.get()); }

protected:
    void teardown() override;

private:
    ImageHandle() = default;
    Ref<ImageSource> source_;
    ImageInfo info_;
    Ref<ObjectList> ownedObjects_;
};

Ref<ImageHandle> loadImage(Stream* stream, const String& name, bool ownsStream = false);
// Opens the path through openReadStreamHook, so embedded resource names work too; null when it
// cannot be opened or no loader accepts it.
Ref<ImageHandle> loadImageFromFile(const String& path);
Ref<ImageHandle> loadImageFromMemory(const Bytes& bytes, const String& name);

// Frees the object a variable refers to and clears the variable; false when it was null.
template <typename T> bool releaseAndClear(T*& variable) {
    if (!variable) return false;
    RefCountedObject::free(std::exchange(variable, nullptr));
    return true;
}
// releaseAndClear on the first n entries (clamped to the array); returns how many it visited.
template <typename T> int32_t releaseArrayEntries(std::vector<T*>& array, int32_t n) {
    n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(array.size()));
    for (int32_t i = 0; i < n; ++i) releaseAndClear(array[i]);
    return n;
}

// Frees the registry at the end of the run.
void stopImageLoaderModule();

} // namespace zt
