/*
 * Keeps the ordered list of image loaders and offers each opened stream to them until one returns
 * a source. The extension of the name narrows the choice; without one, each loader is tried in
 * turn. Loading from a path or from memory only prepares a stream and then takes the same route
 * through loadImage. Loaders have to be registered before the first load and stay until
 * stopImageLoaderModule.
 */
#include "imaging/loading/image_loader.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/assert.h"
#include "foundation/files/paths.h"
#include "foundation/text/utf16.h"
#include "imaging/imaging_constants.h"

namespace zt {

namespace {

struct LoaderEntry {
    ImageLoader loader;
    std::vector<String> patterns;
};

// Filled while modules start, never shrinking until the end of the run; read without a lock.
std::vector<LoaderEntry>& registry() {
    static std::vector<LoaderEntry> entries;
    return entries;
}

// Looks at the first bytes and steps back by the number read, so the loaders still start at the
// same position.
bool startsWithSignature(Stream* stream) {
    uint8_t head[8];
    int32_t got = stream->read(head, 7, 0, 8);
    stream->seek(stream->position() - got);
    return got == 8 && std::memcmp(head, pngTexts::signature, 8) == 0;
}

// A file with the sniffed extension whose data is really PNG is looked up under the replacement
// extension, so that a loader able to read it gets the chance.
String loaderExtension(Stream* stream, const String& name) {
    if (name.empty()) return {};
    String ext = extractFileExt(name);
    if (ext == imaging::sniffedExtension && startsWithSignature(stream)) ext = imaging::sniffedReplacement;
    return ext;
}

} // namespace

// Skips leading blanks and control characters, then one star, then supplies a missing dot: "
// *.png" and "png" both become ".png". A lone "*" becomes empty, which equals no extension.
String normalizeImagePattern(const String& pattern) {
    std::size_t i = 0;
    while (i < pattern.size() && pattern[i] < 33) ++i;
    if (i < pattern.size() && pattern[i] == u'*') ++i;
    String rest = pattern.substr(i);
    if (!rest.empty() && rest[0] != u'.') rest.insert(rest.begin(), u'.');
    return rest;
}

void registerImageLoader(ImageLoader loader, const std::vector<String>& patterns) {
    registerImageLoaderBefore(loader, patterns, nullptr);
}

void registerImageLoaderBefore(ImageLoader loader, const std::vector<String>& patterns, ImageLoader successor) {
    ZT_ASSERT(loader, "registering a null image loader");
    LoaderEntry entry{loader, {}};
    for (const String& p : patterns) entry.patterns.push_back(normalizeImagePattern(p));
    std::vector<LoaderEntry>& entries = registry();
    // With a null or unregistered successor the search reaches the end, and inserting there
    // appends.
    auto place = std::find_if(entries.begin(), entries.end(),
                              [&](const LoaderEntry& e) { return successor && e.loader == successor; });
    entries.insert(place, std::move(entry));
}

Ref<ImageSource> findImageLoader(Stream* stream, const String& name, bool ownsStream, const SourceSetup& setup) {
    String ext = loaderExtension(stream, name);
    // Loaders that accept take references of their own; this one keeps the stream alive meanwhile.
    Ref<Stream> keep = Ref<Stream>::share(stream);
    for (const LoaderEntry& entry : registry()) {
        // Patterns filter only when there is an extension. A loader registered without patterns is
        // then skipped, yet is still tried for names that have none.
        if (!ext.empty() && std::none_of(entry.patterns.begin(), entry.patterns.end(),
                                         [&](const String& p) { return sameTextIgnoringCase(p, ext); }))
            continue;
        if (Ref<ImageSource> source = entry.loader(stream, name, ownsStream, setup)) return source;
    }
    return nullptr;
}

Ref<ImageHandle> ImageHandle::create(ImageSource* source) {
    ZT_ASSERT(source, "ImageHandle without a source");
    auto handle = Ref<ImageHandle>::adopt(new ImageHandle);
    handle->source_ = Ref<ImageSource>::share(source);
    handle->info_ = source->info();
    return handle;
}

void ImageHandle::teardown() {
    // The source goes first, as it may still use objects from the owned list while it is torn
    // down.
    source_.reset();
    if (ownedObjects_) ownedObjects_->clear();
    ownedObjects_.reset();
    RefCountedObject::teardown();
}

ObjectList* ImageHandle::ownedObjects() {
    if (!ownedObjects_) ownedObjects_ = Ref<ObjectList>::adopt(new ObjectList);
    return ownedObjects_.get();
}

Ref<ImageHandle> loadImage(Stream* stream, const String& name, bool ownsStream) {
    Ref<ImageSource> source = findImageLoader(stream, name, ownsStream, SourceSetup{});
    // The handle takes its own reference, so the source outlives the local one.
    return source ? ImageHandle::create(source.get()) : nullptr;
}

Ref<ImageHandle> loadImageFromFile(const String& path) {
    // The stream stays this function's: a source that reads it later holds a reference of its own.
    Ref<Stream> stream = openReadStreamHook(path);
    return stream ? loadImage(stream.get(), path, false) : nullptr;
}

Ref<ImageHandle> loadImageFromMemory(const Bytes& bytes, const String& name) {
    // The bytes are copied into the stream, so the caller's buffer need not outlive the call.
    Ref<StringStream> stream = StringStream::create(AnsiString(bytes.begin(), bytes.end()));
    return loadImage(stream.get(), name, false);
}

void stopImageLoaderModule() {
    // Loads after this find no loader and return null.
    registry().clear();
}

} // namespace zt
